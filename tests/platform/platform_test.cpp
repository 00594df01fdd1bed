/*
 * Checks the fault functions, the recording of the module's directory, and the shared library as a
 * host program would load it. The first two tests call the linked-in code directly and read the
 * global modelStore. The last one opens a copied library with dlopen, resolves its entry points by
 * name and runs a load, recognise, release cycle against a freshly written model.
 */
#include "platform/platform.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/model_store.h"
#include "normalize/checked_span.h"
#include "ovilen.h"
#include "support/model_files.h"

namespace {

namespace fs = std::filesystem;

// EXPECT_DEATH runs each call in a child process and matches its stderr, so the test itself
// survives both faults.
TEST(PlatformFaults, NameTheirCodeAndEndTheProcess) {
    EXPECT_DEATH(RangeFault(), "non-continuable exception 0xE0000002\n");
    const uintptr_t params[2] = {0, 0x1234};
    EXPECT_DEATH(RaiseFault(kAccessFaultCode, 2, params), "exception 0xC0000005 0x0 0x1234\n");
}

TEST(ProcessAttach, RecordsTheDirectoryOfTheModuleWithItsSeparator) {
    char name[kPathCapacity];
    ASSERT_TRUE(ModuleFileName(name, kPathCapacity));
    RecordModuleDirectory();
    std::string directory = modelStore.moduleDirectory;
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_EQ(std::string(name).substr(0, directory.size()), directory);
    // No separator may follow the recorded prefix, so it ends at the last one: "/a/b/test" must
    // give "/a/b/".
    EXPECT_EQ(std::string(name).find('/', directory.size()), std::string::npos);
    EXPECT_FALSE(ModuleFileName(name, 2));  // cut short: reported, and empty
    EXPECT_STREQ(name, "");
}

// The shared library copied alone beside a model: it finds the files in its
// own directory and works through its three exports.
TEST(SharedLibrary, LoadsTheModelBesideItself) {
    TestModel model = MakeTestModel();
    std::string directory = MakeTempDirectory();
    WriteModelFiles(model, directory);
    fs::copy_file(OVILEN_SHARED_LIBRARY, directory + "/libovilen.so");
    void* library = dlopen((directory + "/libovilen.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto load = reinterpret_cast<decltype(&LoadJapaneseLibrary)>(dlsym(library, "LoadJapaneseLibrary"));
    auto recognize = reinterpret_cast<decltype(&RecogJapaneseChar)>(dlsym(library, "RecogJapaneseChar"));
    auto release = reinterpret_cast<decltype(&FreeJapaneseLibrary)>(dlsym(library, "FreeJapaneseLibrary"));
    ASSERT_TRUE(load && recognize && release);
    // The store must stay invisible to dlsym, so a host cannot reach it by name.
    EXPECT_EQ(dlsym(library, "modelStore"), nullptr);

    LibraryParams params{0, ModeExtended};
    EXPECT_EQ(load(&params), StatusOk);
    // 0x3C is 00111100, so the one-row cell has ink in columns 2 to 5.
    uint8_t row[1] = {0x3C};
    uint8_t* rows[1] = {row};
    CharImage image{ModeStandard, 0, {}, rows, 0, 1, 0, 8, 8, 8};
    RecogResult result;
    EXPECT_EQ(recognize(&image, &result), StatusOk);
    EXPECT_EQ(release(&params), StatusOk);
    // With one file gone, the second load must fail, which shows that loading after a release goes
    // back to the disk.
    fs::remove(directory + "/jpcode.uni");
    EXPECT_EQ(load(&params), StatusCannotOpen);
    dlclose(library);
    fs::remove_all(directory);
}

}  // namespace
