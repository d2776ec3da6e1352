#pragma once
// Gzip streams as a series of members (RFC 1952 lets a gzip file be members one after another, and
// gunzip, zlib and our stream inflater join them). Large inputs are cut into members of
// `kGzipMemberBytes` that compress independently on a few threads; the members are joined in input
// order, so the bytes written do not depend on the number of threads. Inflating reads members of any
// size with libdeflate straight into the result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "update/ByteArray.h"

namespace Vela::Common::zip {

// Input bytes per member: large enough that a member's header and its fresh 32 KiB window cost
// nothing measurable (the output is no larger than one member's), small enough to keep a few cores
// busy on a resource file of a few megabytes.
inline constexpr std::size_t kGzipMemberBytes = std::size_t{1} << 20;

// The gzip stream of `bytes` at `level`: one member per `kGzipMemberBytes` of input (one member for
// empty input). Empty, with `error` set, when memory for a compressor cannot be had.
ByteArray CompressGzipMembers(ByteView bytes, int level, std::string& error);

// The inflated bytes of a gzip stream of one or more members, checked against each member's CRC and
// size. Nothing when the stream is anything else (corrupt, truncated, followed by other bytes) or
// inflates to more than `maxBytes`: the stream inflater then takes it and says what is wrong.
std::optional<ByteArray> InflateGzipMembers(ByteView bytes, std::uint64_t maxBytes);

}  // namespace Vela::Common::zip
