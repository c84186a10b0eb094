// Long runs on the virtual machine: heap, call depth and the note queue stay where they were.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chase/chase.h"
#include "chase/program_state.h"
#include "heap_count.h"
#include "platform/machine.h"
#include "program_runner.h"
#include "services/keyboard.h"
#include "services/screen.h"

using namespace chase;
using namespace console;
using namespace services;
using namespace sound;

namespace {

const std::string modifierAlone;  // Shift pressed alone: ends a pause, gives no key string

// The heap the program holds: what operator new counts, less what the virtual machine keeps for
// the test (its tone log) and the six coordinate arrays, whose size follows the ring's points.
std::size_t programHeap() {
    const std::size_t toneLog =
        virtual_machine::toneLog().capacity() * sizeof(virtual_machine::ToneChange);
    std::size_t arrays = 0;
    for (const auto* array : {&state.ringX, &state.ringY, &state.prevRingX, &state.prevRingY,
                              &state.startRingX, &state.startRingY})
        arrays += array->capacity() * sizeof(float);
    return std::size_t(heapInUse().bytes) - toneLog - arrays;
}

int beepsLogged() {
    int beeps = 0;
    for (const auto& change : virtual_machine::toneLog())
        if (change.frequencyHz > 0) ++beeps;
    return beeps;
}

// Runs a body on a thread whose stack is painted first: the lowest byte that is no longer
// paint shows how deep the calls have gone so far.
class PaintedStack {
  public:
    static constexpr std::size_t size = std::size_t(8) << 20;

    // Mapped apart from the heap, so that it does not count in the heap's figures.
    PaintedStack()
        : memory(
              static_cast<unsigned char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0))) {}
    ~PaintedStack() {
        if (memory != MAP_FAILED) munmap(memory, size);
    }
    PaintedStack(const PaintedStack&) = delete;
    PaintedStack& operator=(const PaintedStack&) = delete;

    void run(std::function<void()> body) {
        ASSERT_NE(memory, MAP_FAILED);
        std::fill(memory, memory + size, paint);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, memory, size);
        pthread_t thread;
        ASSERT_EQ(pthread_create(&thread, &attributes, &PaintedStack::start, &body), 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
    }

    // Bytes of the stack used so far, counted from its top; may be called from its own thread.
    __attribute__((no_sanitize_address)) std::size_t deepest() const {
        std::size_t untouched = 0;
        while (untouched < size && memory[untouched] == paint)
            ++untouched;
        return size - untouched;
    }

  private:
    static constexpr unsigned char paint = 0xA5;
    unsigned char* memory;

    static void* start(void* body) {
        (*static_cast<std::function<void()>*>(body))();
        return nullptr;
    }
};

struct Mark {
    std::size_t heap;
    std::size_t stack;
};

// A leak of one block per image or entry would add tens of kilobytes, a call depth that grew
// with them as much; a road first taken late (a rarer clipping case, say) adds a few hundred
// bytes of stack at most.
void expectFlat(const Mark& first, const Mark& last) {
    EXPECT_LE(last.heap, first.heap + 1024);
    EXPECT_LE(last.stack, first.stack + 1024);
}

// Steps through all 32 combinations of F1, F2, F3, F4 and the wait, one key per step (a Gray
// code), with modifier presses between them; every press ends a pause, so each press makes one
// image in either mode.
struct FlagScript {
    static constexpr int imagesPerStep = 10;
    const std::string* toggles[5] = {&f1Key, &f2Key, &f3Key, &f4Key, nullptr};  // nullptr: SPACE
    int step = 0;
    bool waitOn = false;
    int imagesWithWait = 0;  // images after which the wait is on: each ends with a beep

    // Types the keys of the given number of images from the virtual time given, 0.5 s apart.
    double type(int images, double at) {
        for (int i = 0; i < images; ++i, at += 0.5) {
            if (i % imagesPerStep == 0) {
                ++step;
                const int bit = step % 32 == 0 ? 4 : std::countr_zero(unsigned(step % 32));
                virtual_machine::typeKey(bit == 4 ? " " : *toggles[bit], at);
                if (bit == 4) waitOn = !waitOn;
            } else {
                virtual_machine::typeKey(modifierAlone, at);
            }
            if (waitOn) ++imagesWithWait;
        }
        return at;
    }
};

TESTS_OF_EVERY_PROGRAM(Soak);

TEST_P(Soak, TenThousandImagesInEveryCombinationOfTheFlagsKeepHeapStackAndQueueFlat) {
    // One run of the image loop for the first 2000 images, which go through every combination
    // and let the key and note queues take the spare blocks they keep (libc++'s deques keep up
    // to two of 4 KB each), and one for the other 8000: a call depth that grew with the
    // images would show.
    constexpr int segments[] = {2000, 8000};
    freshProgram();
    FlagScript script;
    std::vector<Mark> marks;
    std::vector<RunEnd> ends;
    std::size_t logAtEnd = 0;
    PaintedStack stack;
    stack.run([&] {
        openScreen();
        startDefaults();
        // Smaller images than the default 1000 trace points keep the run to about a second.
        state.tracePoints = 200;
        for (const int images : segments) {
            // The image that starts a run is one more image, after the last key's pause.
            if (script.waitOn) ++script.imagesWithWait;
            const double lastKey = script.type(images, virtual_machine::nowSeconds() + 0.5) - 0.5;
            virtual_machine::endScriptAt(lastKey + 0.25);
            ends.push_back(runRoutine([] { imageLoop(); }).end);
            marks.push_back({programHeap(), stack.deepest()});
        }
        // Nothing is left to play: a further second of time sounds nothing.
        logAtEnd = virtual_machine::toneLog().size();
        virtual_machine::endScriptAt(virtual_machine::nowSeconds() + 2);
        runRoutine([] { machine::sleepUntil(machine::timerCycles() + machine::timerHz); });
    });

    for (const RunEnd end : ends)
        EXPECT_EQ(end, RunEnd::scriptEnded);
    EXPECT_EQ(script.step, 10000 / FlagScript::imagesPerStep);
    EXPECT_EQ(virtual_machine::keysNotTaken(), 0u);
    EXPECT_EQ(keysWaiting(), 0);
    // One beep after every image with the wait on: none is lost and none stays queued.
    EXPECT_EQ(beepsLogged(), script.imagesWithWait);
    EXPECT_GT(script.imagesWithWait, 4000);
    EXPECT_EQ(virtual_machine::toneLog().size(), logAtEnd);
    EXPECT_EQ(virtual_machine::toneLog().back().frequencyHz, 0);

    const Mark first = marks.front(), last = marks.back();
    std::printf("heap in use after 2000 images %zu bytes, after 10000 %zu bytes\n", first.heap,
                last.heap);
    std::printf("stack used after 2000 images %zu bytes, after 10000 %zu bytes\n", first.stack,
                last.stack);
    expectFlat(first, last);
}

// Lines that are no number, and what each profile reads from them: the strict profile refuses
// them all and asks again; the lenient one reads the number they begin with, or 0.
const struct {
    const char* text;
    float lenientValue;
} notNumbers[] = {
    // clang-format off
    {"abc",   0},
    {"12abc", 12},
    {"1,5",   1},
    {"--3",   0},
    {"0.5x",  0.5f},
    {".",     0},
    {"7 8",   7},
    {"+",     0},
    {"e5",    0},
    {"1e99",  3.40282347e38f},  // beyond single precision
    // clang-format on
};

struct Prompt {
    bool (*accepts)(float);
    float fallback;                        // what an answer of 0 stands for
    std::string (*inside)(std::mt19937&);  // an answer in range
    std::vector<const char*> outside;
};

const Prompt ringPointsPrompt{[](float v) { return v >= 3 && v <= 100; },
                              10,
                              [](std::mt19937& r) { return std::to_string(3 + r() % 98); },
                              {"2", "101", "-5", "1000", "0.5"}};
// In range up to 2000 only, so that the images between the entries stay quick to draw.
const Prompt tracePointsPrompt{[](float v) { return v >= 100 && v <= 10000; },
                               1000,
                               [](std::mt19937& r) { return std::to_string(100 + r() % 1901); },
                               {"99", "10001", "-100", "50"}};
const Prompt alphaPrompt{[](float v) { return v > 0 && v < 1; },
                         0.95f,
                         [](std::mt19937& r) { return "0." + std::to_string(1 + r() % 999); },
                         {"1", "1.5", "-0.5", "2"}};

// Types random answers from the virtual time given until one is taken (at most six that are not,
// then one in range), and returns the value the program must keep.
float answer(const Prompt& prompt, std::mt19937& random, double& at) {
    for (int attempt = 0;; ++attempt) {
        std::string text;
        float value = 0;
        bool refused = false;
        switch (attempt >= 6 ? 0 : random() % 4) {
            case 0:
                text = prompt.inside(random);
                value = std::stof(text);
                break;
            case 1:
                text = prompt.outside[random() % prompt.outside.size()];
                value = std::stof(text);
                break;
            case 2: {
                const auto& line = notNumbers[random() % std::size(notNumbers)];
                text = line.text;
                value = line.lenientValue;
                refused = strictProfileUnderTest();
                break;
            }
            default:
                text = "  ";  // nothing but blanks: 0, the default
        }
        for (const char c : text) {
            virtual_machine::typeKey(std::string(1, c), at);
            at += 0.1;  // slower than a beep, so that no key waits behind a full buffer
        }
        virtual_machine::typeKey(enterKey, at);
        at += 0.1;
        if (refused) continue;
        if (value == 0) value = prompt.fallback;
        if (prompt.accepts(value)) return value;
    }
}

// Types ENTER and then the answers of one entry from the given virtual time, and returns the
// parameters the program must hold after it.
struct Parameters {
    float ringPoints, tracePoints, alpha;
};
Parameters typeEntry(std::mt19937& random, double& at) {
    virtual_machine::typeKey(enterKey, at);  // in the pause after an image
    at += 0.1;
    const float ringPoints = answer(ringPointsPrompt, random, at);
    const float tracePoints = answer(tracePointsPrompt, random, at);
    const float alpha = answer(alphaPrompt, random, at);
    return {ringPoints, std::floor(tracePoints / ringPoints) * ringPoints, alpha};
}

bool holds(const Parameters& p) {
    return state.ringPoints == p.ringPoints && state.tracePoints == p.tracePoints &&
           state.alpha == p.alpha && state.ringX.size() == std::size_t(p.ringPoints) + 1;
}

TEST_P(Soak, AThousandParameterEntriesWithRandomAnswersEndInRangeAndKeepHeapAndStackFlat) {
    // The first 100 entries one run of the image loop each, checked one by one; the other 900
    // in one run, so that a call depth that grew with the entries would show.
    constexpr int checkedOneByOne = 100, inOneRun = 900;
    freshProgram();
    std::mt19937 random(20240607);
    std::vector<Mark> marks;
    int wrong = 0;
    bool lastHolds = false;
    PaintedStack stack;
    stack.run([&] {
        openScreen();
        startDefaults();
        double at = 0.5;
        // A first round through every ring size lets the key and note queues take the spare
        // blocks they keep (libc++'s deques keep up to two of 4 KB each) before anything is
        // measured.
        for (int ringPoints = 3; ringPoints <= 100; ++ringPoints) {
            for (const std::string& key :
                 {std::string(enterKey), std::to_string(ringPoints) + enterKey,
                  std::string("100\r"), std::string("0.5\r")})
                for (const char c : key) {
                    virtual_machine::typeKey(std::string(1, c), at);
                    at += 0.1;
                }
            virtual_machine::endScriptAt(at + 0.4);
            runRoutine([] { imageLoop(); });
            at = virtual_machine::nowSeconds() + 0.1;
        }
        for (int entry = 0; entry < checkedOneByOne; ++entry) {
            const Parameters expected = typeEntry(random, at);
            virtual_machine::endScriptAt(at + 0.4);
            runRoutine([] { imageLoop(); });
            if (!holds(expected)) ++wrong;
            at = virtual_machine::nowSeconds() + 0.1;
        }
        marks.push_back({programHeap(), stack.deepest()});
        Parameters expected{};
        for (int entry = 0; entry < inOneRun; ++entry)
            expected = typeEntry(random, at);
        virtual_machine::endScriptAt(at + 0.4);
        runRoutine([] { imageLoop(); });
        lastHolds = holds(expected);
        marks.push_back({programHeap(), stack.deepest()});
    });
    EXPECT_EQ(wrong, 0);
    // Every key of the 900 was taken where it was meant for: the last entry's answers hold.
    EXPECT_TRUE(lastHolds);
    EXPECT_EQ(virtual_machine::keysNotTaken(), 0u);
    EXPECT_EQ(keysWaiting(), 0);

    const Mark first = marks.front(), last = marks.back();
    std::printf("heap in use after 100 entries %zu bytes, after 1000 %zu bytes\n", first.heap,
                last.heap);
    std::printf("stack used after 100 entries %zu bytes, after 1000 %zu bytes\n", first.stack,
                last.stack);
    expectFlat(first, last);
}

}  // namespace
