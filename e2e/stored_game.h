// MOSSGATE.DAT read and written by hand, at the offsets of its layout, without the
// program's own code: the end-to-end tests check what reached the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace mossgate::e2e {

constexpr size_t kRecordSize = 23129;
constexpr size_t kUserName = 0x0000;  // 36-byte strings, one per player
constexpr size_t kAlias = 0x0DEC;
constexpr size_t kAlly = 0x1BD8;
constexpr size_t kSectorFighters = 0x1C3B;
constexpr size_t kFighters = 0x25BB;
constexpr size_t kCredits = 0x2747;
constexpr size_t kFleetX = 0x28D3;
constexpr size_t kFleetY = 0x2936;
constexpr size_t kTurnsLeft = 0x2999;  // 16-bit, one per player
constexpr size_t kStockCredits = 0x2A5F;
constexpr size_t kCreditRate = 0x3D5F;
constexpr size_t kOwner = 0x505F;
constexpr size_t kAlive = 0x59DF;
constexpr size_t kLastDay = 0x5A42;

inline int32_t StoredI32(const std::string& dat, size_t off) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(dat[off + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

inline int StoredU16(const std::string& dat, size_t off) {
  return static_cast<uint8_t>(dat[off]) | (static_cast<uint8_t>(dat[off + 1]) << 8);
}

inline int16_t StoredI16(const std::string& dat, size_t off) {
  return static_cast<int16_t>(StoredU16(dat, off));
}

// A length-prefixed name.
inline std::string StoredString(const std::string& dat, size_t off) {
  return dat.substr(off + 1, static_cast<uint8_t>(dat[off]));
}

// The offset of sector (x, y) in a table of 32-bit sector values at base.
inline size_t SectorAt(size_t base, int x, int y) {
  return base + static_cast<size_t>(((x - 1) * 16 + (y - 1)) * 4);
}

// And the writers, for the games the tests store.
inline void PutI32(std::string& dat, size_t off, int32_t v) {
  for (int i = 0; i < 4; ++i)
    dat[off + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
inline void PutI16(std::string& dat, size_t off, int16_t v) {
  dat[off] = static_cast<char>(static_cast<uint16_t>(v) & 0xFF);
  dat[off + 1] = static_cast<char>(static_cast<uint16_t>(v) >> 8);
}
inline void PutName(std::string& dat, size_t off, const std::string& name) {
  dat[off] = static_cast<char>(name.size());
  dat.replace(off + 1, name.size(), name);
}

}  // namespace mossgate::e2e
