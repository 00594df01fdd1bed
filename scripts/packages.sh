# Debian packages for building, testing and training; sourced by the scripts.
PACKAGES="g++ cmake ninja-build libgtest-dev libbenchmark-dev libfreetype-dev libeigen3-dev libleptonica-dev libspng-dev zlib1g-dev libpoppler-glib-dev libqpdf-dev pkg-config \
libpodofo-dev python3-fonttools poppler-utils \
fonts-ipafont fonts-ipaexfont fonts-vlgothic fonts-horai-umefont fonts-noto-cjk fonts-hanazono \
fonts-komatuna fonts-motoya-l-cedar fonts-mplus fonts-sawarabi-gothic fonts-sawarabi-mincho \
dpkg-dev python3-numpy python3-pil python3-pytest python3-distributed python3-venv python3-setuptools python3-wheel \
ocrmypdf img2pdf poppler-utils python3-pikepdf python3-fonttools \
fonts-noto-cjk-extra fonts-takao-gothic fonts-takao-mincho fonts-umeplus fonts-umeplus-cl fonts-konatu \
fonts-monapo fonts-mona fonts-dejima-mincho fonts-aoyagi-kouzan-t fonts-kouzan-mouhitsu fonts-seto \
fonts-yozvox-yozfont fonts-yozvox-yozfont-antique fonts-yozvox-yozfont-cute fonts-yozvox-yozfont-edu \
fonts-yozvox-yozfont-new-kana fonts-yozvox-yozfont-standard-kana fonts-reggae \
fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-freefont-ttf fonts-noto-mono \
fonts-noto-core fonts-croscore fonts-crosextra-carlito fonts-crosextra-caladea fonts-linuxlibertine fonts-ebgaramond \
fonts-sil-charis fonts-sil-gentium fonts-inconsolata fonts-hack fonts-open-sans fonts-cantarell fonts-lato \
python3 debian-reference-ja developers-reference-ja debian-faq-ja aptitude-doc-ja maint-guide-ja debian-policy-ja \
debian-edu-doc-ja"
# The extra checks of CI: sanitizers and fuzzing (clang), memcheck, the 32-bit build.
CHECK_PACKAGES="clang libclang-rt-14-dev valgrind g++-multilib googletest"

# Evaluation only, never needed by the build or the tests: the TeX engines,
# faces and PDF tools that typeset and render the documents of
# tools/eval/eval_docs.py, and Tesseract, the peer it compares with
# (scripts/eval-packages installs them).
EVAL_PACKAGES="texlive-luatex texlive-lang-japanese texlive-latex-recommended texlive-latex-extra lmodern \
tex-gyre fonts-texgyre poppler-utils tesseract-ocr tesseract-ocr-jpn tesseract-ocr-jpn-vert"

# Installs the missing ones of the packages named, or of PACKAGES.
install_packages() {
    missing=""
    for p in ${*:-$PACKAGES}; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    $SUDO apt-get install -y $missing
}
