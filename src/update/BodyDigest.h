#pragma once
// The MD5 of a download's body, taken from the bytes as they arrive, so the finished file is not
// read a second time. A small body is hashed on the transfer's thread when it ends; a large one is
// handed on in blocks to the digest thread (TransferThread.h), which hashes while the transfer
// goes on receiving, so hashing stays off the transfer's path. At most a few blocks wait at once:
// a transfer faster than the hash waits for it instead of buffering the file in memory. A caller
// that gathers the body in whole blocks itself hands them over without a copy (Take).
//
// One body per object, fed from one thread.

#include <memory>
#include <string>
#include <string_view>

namespace Vela::Core::Net {

class BodyDigest {
public:
    BodyDigest();
    // Waits for the blocks still being hashed.
    ~BodyDigest();
    BodyDigest(const BodyDigest&) = delete;
    BodyDigest& operator=(const BodyDigest&) = delete;

    // The next bytes of the body.
    void Update(std::string_view bytes);
    // The same for the bytes of `block`, taken without a copy when they are one whole block;
    // `block` is left empty, with room for the next block.
    void Take(std::string& block);
    // Lower-case hexadecimal MD5 of every byte given; waits for the digest thread. Call once, after
    // the last Update. Empty when OpenSSL could not hash (logged).
    std::string HexDigest();

    // Bytes handed to the digest thread at a time.
    static constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
    // Blocks waiting or being hashed at most (4 MiB): on a large body the hash, not the transfer,
    // sets the pace, and this many keep the digest thread busy while the transfer's thread waits to
    // be scheduled on a loaded machine.
    static constexpr int kBlocksInFlight = 16;

private:
    struct State;
    void HandOn();

    std::shared_ptr<State> m_state;
    std::string m_block;  // bytes not handed on yet
};

}  // namespace Vela::Core::Net
