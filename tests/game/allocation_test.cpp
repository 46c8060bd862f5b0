// The game's heap use: one block, the framebuffer, and nothing while it
// plays; and the start-up when even that block cannot be had.
//
// This program's own malloc family counts the calls and can refuse one; it
// hands everything else to the C library's allocator. The sanitizers bring
// their own allocator, so under them these tests are skipped.
#include <cstddef>

#include "tests/game/GameTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define COUNTING_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNTING_ALLOCATOR 0
#endif
#endif
#ifndef COUNTING_ALLOCATOR
#define COUNTING_ALLOCATOR 1
#endif

namespace {

// Plain globals: the allocator runs before and after main too.
bool counting = false;
long allocations = 0;
bool refuseNext = false;

}  // namespace

#if COUNTING_ALLOCATOR
namespace {

bool refused() {
  if (!counting) {
    return false;
  }
  ++allocations;
  if (refuseNext) {
    refuseNext = false;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept {
  return refused() ? nullptr : __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
  return refused() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
  return refused() ? nullptr : __libc_realloc(block, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  return refused() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
  return memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
  void* block = memalign(alignment, size);
  if (block == nullptr) {
    return 12;  // ENOMEM
  }
  *out = block;
  return 0;
}
void free(void* block) noexcept {
  __libc_free(block);
}
}
#endif

namespace {

// The keys of a headless run that keeps no frame, so that the host itself
// allocates nothing.
int32_t scriptedKey() {
  static uint32_t n = 0;
  ++n;
  if (n % 400 == 0) {
    return kSpace;
  }
  return n % 5 == 0 ? kRight : n % 7 == 0 ? kUp : -1;
}

class Heap : public GameTest {
 protected:
  void SetUp() override {
    if (!COUNTING_ALLOCATOR) {
      GTEST_SKIP() << "the sanitizers' allocator is in use";
    }
    GameTest::SetUp();
    host_.keySource = scriptedKey;
    host_.keepFrames = false;
  }
  void TearDown() override {
    counting = false;
    refuseNext = false;
    GameTest::TearDown();
  }

  std::size_t presented() const { return host_.presented; }

 private:
  Headless host_;
};

TEST_F(Heap, TheFramebufferIsTheOnlyBlock) {
  TV.end();
  allocations = 0;
  counting = true;
  setup();
  long atStart = allocations;
  int flying = 0;
  for (int i = 0; i < 20000; ++i) {
    loop();
    flying += gameState != 0;
  }
  counting = false;
  EXPECT_EQ(atStart, 1);
  EXPECT_EQ(allocations, 1);  // nothing more in 20000 steps of play
  EXPECT_GT(flying, 10000);
  EXPECT_GE(presented(), 201u + 20000u);
}

// Without a framebuffer the program ends at once with status 1: nothing is
// drawn or presented. (The real host restores the terminal and says why on
// standard error.)
TEST_F(Heap, WithoutAFramebufferStartUpGivesUp) {
  TV.end();
  allocations = 0;
  counting = true;
  refuseNext = true;
  try {
    setup();
    ADD_FAILURE() << "setup went on without a framebuffer";
  } catch (const HeadlessQuit& end) {
    EXPECT_EQ(end.status, 1);
  }
  counting = false;
  EXPECT_EQ(presented(), 0u);
  EXPECT_EQ(display.pixels, nullptr);
  EXPECT_EQ(TV.buffer, nullptr);
}

}  // namespace
