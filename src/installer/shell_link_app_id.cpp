#include "installer/shell_link_app_id.h"

#include <algorithm>
#include <array>

namespace tavelmir::installer {
namespace {

constexpr std::size_t HEADER_SIZE = 0x4C;
constexpr std::size_t FLAGS_OFFSET = 0x14;
constexpr std::uint32_t HAS_ID_LIST = 0x01;
constexpr std::uint32_t HAS_LINK_INFO = 0x02;
constexpr std::uint32_t IS_UNICODE = 0x80;
// HasName, HasRelativePath, HasWorkingDir, HasArguments, HasIconLocation, in file order.
constexpr std::array<std::uint32_t, 5> STRING_FLAGS = {0x04, 0x08, 0x10, 0x20, 0x40};

constexpr std::uint32_t PROPERTY_STORE_SIGNATURE = 0xA0000009;
constexpr std::uint32_t STORAGE_VERSION = 0x53505331;  // "1SPS"
constexpr std::uint32_t APP_USER_MODEL_ID = 5;
constexpr std::uint16_t VT_LPWSTR_TYPE = 0x1F;
// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, the System.AppUserModel properties, as stored.
constexpr std::array<std::uint8_t, 16> APP_USER_MODEL_FORMAT = {
    0x55, 0x28, 0x4C, 0x9F, 0x79, 0x9F, 0x39, 0x4B, 0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3};

using Bytes = std::span<const std::uint8_t>;

std::optional<std::uint32_t> read32(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::optional<std::uint16_t> read16(Bytes bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::unexpected<Error> truncated() { return fail("the shortcut is cut short or malformed"); }

// Where the extra data blocks start: after the header, the ID list, the link info and the
// strings the flags announce.
Result<std::size_t> extra_data_offset(Bytes link) {
  if (read32(link, 0) != HEADER_SIZE || link.size() < HEADER_SIZE) {
    return fail("not a shortcut (no shell link header)");
  }
  const std::uint32_t flags = *read32(link, FLAGS_OFFSET);
  std::size_t at = HEADER_SIZE;
  if (flags & HAS_ID_LIST) {
    const auto size = read16(link, at);
    if (!size) return truncated();
    at += 2 + *size;
  }
  if (flags & HAS_LINK_INFO) {
    const auto size = read32(link, at);
    if (!size || *size < 4) return truncated();
    at += *size;
  }
  const std::size_t unit = (flags & IS_UNICODE) ? 2 : 1;
  for (const std::uint32_t flag : STRING_FLAGS) {
    if (!(flags & flag)) continue;
    const auto count = read16(link, at);
    if (!count) return truncated();
    at += 2 + *count * unit;
  }
  if (at > link.size()) return truncated();
  return at;
}

struct Block {
  std::size_t offset;
  std::uint32_t size;
  std::uint32_t signature;
};

struct ExtraData {
  std::vector<Block> blocks;
  std::size_t terminal;  // the terminal block's offset
};

Result<ExtraData> extra_data(Bytes link) {
  auto at = extra_data_offset(link);
  if (!at) return std::unexpected(at.error());
  ExtraData data;
  for (;;) {
    const auto size = read32(link, *at);
    if (!size) return fail("the shortcut's extra data has no terminal block");
    if (*size < 4) {
      data.terminal = *at;
      return data;
    }
    if (*size < 8 || link.size() - *at < *size) return truncated();
    data.blocks.push_back(Block{*at, *size, *read32(link, *at + 4)});
    *at += *size;
  }
}

// The identity in one serialized property store, if it holds it.
Result<std::optional<std::u16string>> identity_in_store(Bytes store) {
  std::size_t at = 0;
  for (;;) {
    const auto storage_size = read32(store, at);
    if (!storage_size) return truncated();
    if (*storage_size == 0) return std::nullopt;
    if (*storage_size < 24 || store.size() - at < *storage_size) {
      return truncated();
    }
    const Bytes storage = store.subspan(at, *storage_size);
    if (read32(storage, 4) == STORAGE_VERSION &&
        std::equal(APP_USER_MODEL_FORMAT.begin(), APP_USER_MODEL_FORMAT.end(),
                   storage.begin() + 8)) {
      std::size_t value_at = 24;
      for (;;) {
        const auto value_size = read32(storage, value_at);
        if (!value_size) return truncated();
        if (*value_size == 0) break;
        if (*value_size < 13 || storage.size() - value_at < *value_size) {
          return truncated();
        }
        const Bytes value = storage.subspan(value_at, *value_size);
        if (read32(value, 4) == APP_USER_MODEL_ID && read16(value, 9) == VT_LPWSTR_TYPE) {
          const auto length = read32(value, 13);  // in characters, with the closing null
          if (!length || *length == 0 || (value.size() - 17) / 2 < *length) {
            return truncated();
          }
          std::u16string text;
          for (std::uint32_t i = 0; i + 1 < *length; ++i)
            text.push_back(*read16(value, 17 + 2 * i));
          return text;
        }
        value_at += *value_size;
      }
    }
    at += *storage_size;
  }
}

std::vector<std::uint8_t> property_store_block(std::u16string_view identifier) {
  std::vector<std::uint8_t> value;
  put32(value, 0);  // its size, below
  put32(value, APP_USER_MODEL_ID);
  value.push_back(0);  // reserved
  put16(value, VT_LPWSTR_TYPE);
  put16(value, 0);  // padding
  put32(value, static_cast<std::uint32_t>(identifier.size() + 1));
  for (const char16_t c : identifier) put16(value, static_cast<std::uint16_t>(c));
  put16(value, 0);
  while (value.size() % 4 != 0) value.push_back(0);
  const auto value_size = static_cast<std::uint32_t>(value.size());
  for (int i = 0; i < 4; ++i) value[i] = static_cast<std::uint8_t>(value_size >> (8 * i));

  std::vector<std::uint8_t> block;
  const auto storage_size = static_cast<std::uint32_t>(24 + value.size() + 4);
  put32(block, static_cast<std::uint32_t>(8 + storage_size + 4));
  put32(block, PROPERTY_STORE_SIGNATURE);
  put32(block, storage_size);
  put32(block, STORAGE_VERSION);
  block.insert(block.end(), APP_USER_MODEL_FORMAT.begin(), APP_USER_MODEL_FORMAT.end());
  block.insert(block.end(), value.begin(), value.end());
  put32(block, 0);  // the storage's last value
  put32(block, 0);  // the store's last storage
  return block;
}

}  // namespace

Result<std::optional<std::u16string>> read_app_user_model_id(Bytes link) {
  auto data = extra_data(link);
  if (!data) return std::unexpected(data.error());
  for (const Block& block : data->blocks) {
    if (block.signature != PROPERTY_STORE_SIGNATURE) continue;
    auto found = identity_in_store(link.subspan(block.offset + 8, block.size - 8));
    if (!found) return found;
    if (*found) return found;
  }
  return std::nullopt;
}

Result<std::vector<std::uint8_t>> with_app_user_model_id(Bytes link,
                                                         std::u16string_view identifier) {
  auto present = read_app_user_model_id(link);
  if (!present) return std::unexpected(present.error());
  std::vector<std::uint8_t> result(link.begin(), link.end());
  if (*present == identifier) return result;
  // A second block would not win over the first: the shortcut is made anew instead.
  if (*present) return fail("the shortcut already carries another application identity");
  const auto data = extra_data(link);
  const std::vector<std::uint8_t> block = property_store_block(identifier);
  result.insert(result.begin() + static_cast<std::ptrdiff_t>(data->terminal), block.begin(),
                block.end());
  return result;
}

}  // namespace tavelmir::installer
