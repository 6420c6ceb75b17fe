#include "installer/shell_link_app_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavelmir::installer {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

constexpr std::uint32_t HAS_ID_LIST = 0x01;
constexpr std::uint32_t HAS_WORKING_DIR = 0x10;
constexpr std::uint32_t IS_UNICODE = 0x80;

// A shell link as the format lays it out: the header, an ID list of `id_list` bytes, a
// working folder and the extra data blocks given, then the terminal block.
Bytes shell_link(const std::vector<Bytes>& blocks = {}, std::size_t id_list = 6) {
  Bytes link;
  put32(link, 0x4C);
  link.resize(0x14, 0);  // the class id is not read
  put32(link, HAS_ID_LIST | HAS_WORKING_DIR | IS_UNICODE);
  link.resize(0x4C, 0);
  put16(link, static_cast<std::uint16_t>(id_list));
  link.insert(link.end(), id_list, 0x11);
  const std::u16string folder = u"C:\\Tavelmir";
  put16(link, static_cast<std::uint16_t>(folder.size()));
  for (char16_t c : folder) put16(link, static_cast<std::uint16_t>(c));
  for (const Bytes& block : blocks) link.insert(link.end(), block.begin(), block.end());
  put32(link, 0);
  return link;
}

// A block of some other kind (the console's, say).
Bytes other_block() {
  Bytes block;
  put32(block, 16);
  put32(block, 0xA0000002);
  put32(block, 0x01020304);
  put32(block, 0x05060708);
  return block;
}

// The identity a link that must read carries.
std::optional<std::u16string> identity(const Bytes& link) {
  const auto read = read_app_user_model_id(link);
  EXPECT_TRUE(read) << read.error().message;
  return read ? *read : std::nullopt;
}

TEST(ShellLinkAppId, ALinkWithoutOneGetsItAndReadsItBack) {
  const Bytes plain = shell_link({other_block()});
  EXPECT_EQ(identity(plain), std::optional<std::u16string>());
  const auto marked = with_app_user_model_id(plain, u"app.tavelmir.desktop");
  ASSERT_TRUE(marked) << marked.error().message;
  EXPECT_EQ(identity(*marked), std::optional<std::u16string>(u"app.tavelmir.desktop"));
  // Everything before the terminal block stays as it was, the new block goes there, and
  // the link still ends with the terminal block.
  const std::size_t terminal = plain.size() - 4;
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + terminal, marked->begin()));
  EXPECT_EQ(Bytes(marked->end() - 4, marked->end()), Bytes(4, 0));
  EXPECT_EQ((*marked)[terminal + 4], 0x09);
  EXPECT_EQ((*marked)[terminal + 7], 0xA0);
  // A link that carries it already is left as it is.
  EXPECT_EQ(with_app_user_model_id(*marked, u"app.tavelmir.desktop").value(), *marked);
}

TEST(ShellLinkAppId, IdentitiesOfEveryLengthSurviveThePadding) {
  for (const std::u16string identifier : {u"a", u"ab", u"abc", u"abcd", u"app.tavelmir.desktop"}) {
    const auto marked = with_app_user_model_id(shell_link(), identifier);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->size() % 4, shell_link().size() % 4);
    EXPECT_EQ(identity(*marked), std::optional<std::u16string>(identifier));
  }
}

TEST(ShellLinkAppId, AnotherIdentityIsNotOverruled) {
  const auto marked = with_app_user_model_id(shell_link(), u"someone.else");
  ASSERT_TRUE(marked);
  EXPECT_FALSE(with_app_user_model_id(*marked, u"app.tavelmir.desktop"));
}

TEST(ShellLinkAppId, WhatIsNotAWholeLinkIsRefused) {
  const Bytes whole = shell_link();
  Bytes wrong_header = shell_link();
  wrong_header[0] = 0x4D;
  const Bytes no_terminal(whole.begin(), whole.end() - 4);
  Bytes block_past_the_end = shell_link({other_block()});
  block_past_the_end[block_past_the_end.size() - 20] = 0x40;  // the block's size
  Bytes short_block = shell_link({other_block()});
  short_block[short_block.size() - 20] = 6;
  const Bytes id_list_past_the_end = shell_link({}, 6);
  Bytes long_id_list = id_list_past_the_end;
  long_id_list[0x4C] = 0xF0;
  Bytes cut_store = with_app_user_model_id(shell_link(), u"app.tavelmir.desktop").value();
  // The identity's value (60 bytes) ends before the storage's, the store's and the link's
  // closing zeros; its length in characters is 13 bytes into it.
  cut_store[cut_store.size() - 12 - 60 + 13] = 0x7F;
  const struct {
    const char* what;
    Bytes link;
  } cases[] = {
      {"empty", {}},
      {"header only, cut", Bytes(whole.begin(), whole.begin() + 0x30)},
      {"wrong header size", wrong_header},
      {"no terminal block", no_terminal},
      {"a block past the end", block_past_the_end},
      {"a block shorter than its header", short_block},
      {"an ID list past the end", long_id_list},
      {"an identity longer than its value", cut_store},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_app_user_model_id(c.link)) << c.what;
    EXPECT_FALSE(with_app_user_model_id(c.link, u"app.tavelmir.desktop")) << c.what;
  }
}

}  // namespace
}  // namespace tavelmir::installer
