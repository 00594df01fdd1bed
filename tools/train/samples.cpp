/*
 * Turns the class table and the training fonts into measured samples. PlanWork pairs each wanted
 * class with each family that has its character and gives the pair a run of consecutive slots.
 * Worker processes share out the pairs, draw each render with options derived from the seed,
 * measure it and write it to its slot. The parent waits for them and gathers the filled slots in
 * slot order, so the result does not depend on the number of workers. The shared memory has to be
 * mapped before the fork, or the workers' writes would not reach the parent.
 */
#include "train/samples.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "render/render.h"
#include "render/random.h"

namespace {

// The first renders of each class and font are clean, at the sizes the
// evaluation reads most; the rest mix the sizes of print with its faults.
constexpr int32_t kCleanSizes[] = {32, 48, 24};
constexpr int32_t kCleanVariants = 3;
constexpr int32_t kDegradedSizes[] = {24, 28, 32, 24, 40, 26, 48, 24, 36, 30, 56, 28, 64, 26};

// The renders of one class from one family.
struct WorkItem {
    int32_t classIndex;
    bool extended;
    uint16_t code;
    Direction direction;
    bool rotated;
    int32_t family;
    std::vector<int32_t> faces;  // the family's faces that have the character
    size_t firstSlot;
    int32_t variants;
};

// The faces take the renders in turn, starting at a face that turns with
// the class, so each face gets its clean renders of some classes.
int32_t FaceOf(const WorkItem& item, int32_t k) {
    // PlanWork makes no item without faces, so the remainder is never taken by zero. With three
    // faces, class 4 starts at entry 1 of the list and goes on with 2, 0, 1.
    return item.faces[static_cast<size_t>(k + item.classIndex) % item.faces.size()];
}

RenderOptions VariantOptions(const WorkItem& item, int32_t k, uint64_t seed) {
    RenderOptions options;
    options.turned = item.rotated;
    if (k < kCleanVariants) {
        options.pixelSize = kCleanSizes[k];
        return options;
    }
    const int32_t face = FaceOf(item, k);
    // The faults depend on the seed, the character, the face and k, not on the worker or on
    // earlier renders, so a render comes out the same whichever process draws it.
    Random random{MixSeed(seed, item.code, static_cast<uint64_t>(face), static_cast<uint64_t>(k))};
    // Turns with class and family so that a given k is not tied to one size: for k = 3, class 5
    // and family 2 the entry is (0 + 5 + 2) % 14 = 7, which is 24 px.
    options.pixelSize = kDegradedSizes[(k - kCleanVariants + item.classIndex + item.family) % std::size(kDegradedSizes)];
    options.threshold = static_cast<float>(0.3 + 0.4 * random.Uniform());
    options.rotation = static_cast<float>(-2.0 + 4.0 * random.Uniform());
    // The strength is drawn only when the fault applies, so the number of draws varies. Adding or
    // reordering a draw changes the faults that follow it.
    if (random.Uniform() < 0.75) options.blur = static_cast<float>(0.3 + 0.6 * random.Uniform());
    if (random.Uniform() < 0.65) options.noise = static_cast<float>(0.02 + 0.10 * random.Uniform());
    options.scanned = random.Uniform() < 0.45;
    options.shiftX = static_cast<int32_t>(random.Next() % 3) - 1;
    options.shiftY = static_cast<int32_t>(random.Next() % 3) - 1;
    options.seed = random.Next();
    return options;
}

// Bit 0 set means vertical. A class of both directions alternates, so its clean renders at 32 and
// 24 px are measured as horizontal and the one at 48 px as vertical.
uint8_t CharsetFlags(Direction direction, int32_t k) {
    if (direction == Direction::Vertical) return 1;
    if (direction == Direction::Horizontal) return 0;
    return static_cast<uint8_t>(k % 2);
}

// One degraded render of each main class and family is kept aside, its
// size turning with the class so that every size is represented.
bool IsHeldOut(const WorkItem& item, int32_t k) {
    // With four renders or fewer there is at most one degraded one, and keeping it aside would
    // leave none to train on.
    if (item.extended || item.variants <= kCleanVariants + 1) return false;
    // For 14 renders, class 5 and family 2 this is k = 3 + 7 % 11 = 10.
    return k == kCleanVariants + (item.classIndex + item.family) % (item.variants - kCleanVariants);
}

std::vector<WorkItem> PlanWork(const ClassTable& classes, const std::vector<Font>& fonts,
                               const std::vector<TrainingFont>& training, const std::vector<FontFamily>& families,
                               const SamplePlan& plan, const std::vector<uint16_t>& onlyCodes) {
    std::vector<WorkItem> items;
    size_t slot = 0;
    auto add = [&](const ClassEntry& entry, bool extended) {
        if (!onlyCodes.empty() && std::find(onlyCodes.begin(), onlyCodes.end(), entry.code) == onlyCodes.end()) return;
        for (size_t family = 0; family < families.size(); ++family) {
            std::vector<int32_t> faces;
            for (size_t f = 0; f < fonts.size(); ++f)
                if (training[f].family == static_cast<int32_t>(family) && fonts[f].HasGlyph(entry.code))
                    faces.push_back(static_cast<int32_t>(f));
            if (faces.empty()) continue;
            const int32_t perFace = extended ? plan.extVariants : plan.mainVariants;
            // The count belongs to the family as a whole, however many faces it has. 14 renders at
            // weight 0.5 make 7; 10 at weight 0.04 would round to 0 and are raised to 1.
            const int32_t variants = std::max<int32_t>(1, static_cast<int32_t>(std::lround(perFace * families[family].weight)));
            items.push_back(WorkItem{entry.index, extended, entry.code, entry.direction, entry.rotated,
                                     static_cast<int32_t>(family), std::move(faces), slot, variants});
            slot += static_cast<size_t>(variants);
        }
    };
    for (const ClassEntry& entry : classes.main) add(entry, false);
    for (const ClassEntry& entry : classes.ext) add(entry, true);
    return items;
}

// Keeps the features as bytes: they are whole numbers from 0 to 255.
void StoreFeatures(const float* features, uint8_t* out) {
    for (int32_t j = 0; j < kFeatureValues; ++j) {
        float v = features[j];
        // Written as a negated range so that NaN, which fails both comparisons, is refused too;
        // the cast below is then exact.
        if (!(v >= 0.0f && v <= 255.0f) || v != std::floor(v))
            throw std::runtime_error("feature outside the whole numbers 0..255");
        out[j] = static_cast<uint8_t>(v);
    }
}

// Memory shared with the worker processes, zero-filled.
template <typename T>
struct SharedArray {
    T* data = nullptr;
    size_t bytes = 0;

    // mmap refuses a length of zero, so an empty plan still maps one byte. No constructors run on
    // the elements: T must be a type that can start as zero bytes.
    explicit SharedArray(size_t count) : bytes(std::max<size_t>(1, count * sizeof(T))) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("cannot map memory for the samples");
        data = static_cast<T*>(p);
    }
    ~SharedArray() { munmap(data, bytes); }
    SharedArray(const SharedArray&) = delete;
    SharedArray& operator=(const SharedArray&) = delete;
};

// The three arrays are indexed by slot. A slot whose rendered byte is still 0, because the
// character could not be rendered, holds no sample.
struct SharedSamples {
    explicit SharedSamples(size_t slots) : samples(slots), rendered(slots), features(slots * kFeatureValues) {}
    SharedArray<Sample> samples;
    SharedArray<uint8_t> rendered;
    SharedArray<uint8_t> features;
};

// Renders and measures the items w, w + workers, w + 2 workers, ... into
// their own slots.
void RenderShare(const std::vector<WorkItem>& items, const std::vector<TrainingFont>& fonts, const SamplePlan& plan,
                 int32_t w, int32_t workers, SharedSamples* out) {
    std::vector<Font> own;
    for (const TrainingFont& font : fonts) own.emplace_back(font.location);
    float measured[kFeatureValues];
    size_t done = 0;
    for (size_t i = static_cast<size_t>(w); i < items.size(); i += static_cast<size_t>(workers)) {
        const WorkItem& item = items[i];
        for (int32_t k = 0; k < item.variants; ++k) {
            const RenderOptions options = VariantOptions(item, k, plan.seed);
            const int32_t face = FaceOf(item, k);
            std::optional<Cell> cell = RenderCharacter(own[static_cast<size_t>(face)], item.code, options);
            if (!cell) continue;
            size_t slot = item.firstSlot + static_cast<size_t>(k);
            Sample& sample = out->samples.data[slot];
            sample.classIndex = item.classIndex;
            sample.extended = item.extended;
            sample.heldOut = IsHeldOut(item, k);
            sample.clean = k < kCleanVariants;
            sample.charsetFlags = CharsetFlags(item.direction, k);
            // Fits in a byte because ResolveFonts allows at most 255 fonts.
            sample.font = static_cast<uint8_t>(face);
            sample.pixelSize = static_cast<int16_t>(options.pixelSize);
            sample.aspectClass = static_cast<int8_t>(MeasureCell(*cell, sample.charsetFlags, measured));
            StoreFeatures(measured, out->features.data + slot * kFeatureValues);
            out->rendered.data[slot] = 1;
        }
        if (w == 0 && ++done % 2000 == 0) std::fprintf(stderr, "  rendered %zu of %zu class-family pairs\n", done * static_cast<size_t>(workers), items.size());
    }
}

}  // namespace

SampleSet RenderSamples(const ClassTable& classes, const std::vector<TrainingFont>& fonts,
                        const std::vector<FontFamily>& families, const SamplePlan& plan,
                        const std::vector<uint16_t>& onlyCodes) {
    std::vector<Font> coverage;
    for (const TrainingFont& font : fonts) coverage.emplace_back(font.location);
    const std::vector<WorkItem> items = PlanWork(classes, coverage, fonts, families, plan, onlyCodes);
    const size_t slots = items.empty() ? 0 : items.back().firstSlot + static_cast<size_t>(items.back().variants);

    // The library measures in its one process-wide store, so the workers
    // are processes, each with its own store, writing into shared memory.
    SharedSamples shared(slots);
    const int32_t workers = std::max(1, plan.threads);
    // Text still buffered at the fork would be written again by each child.
    std::fflush(stderr);
    std::vector<pid_t> children;
    for (int32_t w = 0; w < workers; ++w) {
        pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("cannot start a rendering process");
        if (pid == 0) {
            int status = 0;
            // An exception must not leave this block: the child would carry on as a second copy of
            // the caller.
            try {
                RenderShare(items, fonts, plan, w, workers, &shared);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "ovilen-train: %s\n", e.what());
                status = 1;
            }
            std::fflush(stderr);
            // _exit skips the exit handlers and static destructors inherited from the parent. It
            // does not flush stdio either, hence the flush before it.
            _exit(status);
        }
        children.push_back(pid);
    }
    bool failed = false;
    for (pid_t pid : children) {
        int status = 0;
        // The loop keeps waiting after a failure so that the other children are reaped too. A
        // child killed by a signal counts as failed, since WIFEXITED is false for it.
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    }
    if (failed) throw std::runtime_error("a rendering process failed");

    SampleSet set;
    for (size_t slot = 0; slot < slots; ++slot) {
        if (!shared.rendered.data[slot]) continue;
        set.samples.push_back(shared.samples.data[slot]);
        set.features.insert(set.features.end(), shared.features.data + slot * kFeatureValues,
                            shared.features.data + (slot + 1) * kFeatureValues);
    }
    return set;
}
