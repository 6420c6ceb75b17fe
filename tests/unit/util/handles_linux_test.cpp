// The Linux scoped handles release what they hold exactly once.
#include "util/handles_linux.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace tavelmir::util {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int open_null() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(FileDescriptor, ClosesOnceWhenItGoes) {
  int fd = -1;
  {
    FileDescriptor owner(open_null());
    fd = owner.get();
    ASSERT_TRUE(is_open(fd));
  }
  EXPECT_FALSE(is_open(fd));
}

TEST(FileDescriptor, AMoveHandsTheDescriptorOverAndClosesTheTargetsOldOne) {
  FileDescriptor first(open_null());
  FileDescriptor second(open_null());
  const int first_fd = first.get();
  const int second_fd = second.get();

  second = std::move(first);

  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), first_fd);
  EXPECT_TRUE(is_open(first_fd));
  EXPECT_FALSE(is_open(second_fd)) << "the overwritten descriptor leaked";
}

TEST(FileDescriptor, ReleaseGivesTheDescriptorUpWithoutClosingIt) {
  int fd = -1;
  {
    FileDescriptor owner(open_null());
    fd = owner.release();
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(is_open(fd));
  ::close(fd);
}

TEST(GObjectRef, CopiesAndMovesKeepTheCountRight) {
  GObject* object = static_cast<GObject*>(g_object_new(G_TYPE_OBJECT, nullptr));
  g_object_ref(object);  // the test's own reference, to read the count at the end
  {
    auto owner = GObjectRef<GObject>::adopt(object);
    EXPECT_EQ(object->ref_count, 2u);
    {
      const auto copy = owner;
      EXPECT_EQ(object->ref_count, 3u);
      const auto moved = std::move(owner);
      EXPECT_EQ(object->ref_count, 3u);
      EXPECT_FALSE(owner);
    }
    EXPECT_EQ(object->ref_count, 1u);
    const auto retained = GObjectRef<GObject>::retain(object);
    EXPECT_EQ(object->ref_count, 2u);
  }
  EXPECT_EQ(object->ref_count, 1u);
  g_object_unref(object);
}

TEST(GErrorOwner, AnErrorLeftFromAnEarlierCallIsFreedBeforeTheNext) {
  GErrorOwner error;
  g_set_error_literal(error.out(), G_FILE_ERROR, G_FILE_ERROR_NOENT, "first");
  ASSERT_TRUE(error);
  // GLib refuses to overwrite a set error; out() must clear it first.
  g_set_error_literal(error.out(), G_FILE_ERROR, G_FILE_ERROR_ACCES, "second");
  EXPECT_EQ(error.message(), "second");
  EXPECT_EQ(GErrorOwner().message("none"), "none");
}

}  // namespace
}  // namespace tavelmir::util
