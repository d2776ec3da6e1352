#include "update/BodyDigest.h"

#include <openssl/evp.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "update/TransferThread.h"

namespace Vela::Core::Net {

// Shared with the digest thread's jobs. `lock` guards `inFlight` and `spare`. The context is used
// by the jobs alone (one after another, on the one digest thread) and, once none is in flight, by
// HexDigest: the lock orders the two.
struct BodyDigest::State {
    std::mutex lock;
    std::condition_variable changed;
    int inFlight = 0;
    std::vector<std::string> spare;  // blocks hashed, kept for reuse
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool usable = context && EVP_DigestInit_ex(context, EVP_md5(), nullptr) == 1;

    ~State() { EVP_MD_CTX_free(context); }
    void WaitUntilAtMost(std::unique_lock<std::mutex>& held, int blocks) {
        changed.wait(held, [&] { return inFlight <= blocks; });
    }
};

BodyDigest::BodyDigest() : m_state(std::make_shared<State>()) {
    // No block is reserved up front: most bodies are small and never leave this thread.
    if (!m_state->usable) Engine::Log::Error("download: MD5 is not available from OpenSSL");
}

BodyDigest::~BodyDigest() {
    std::unique_lock held(m_state->lock);
    m_state->WaitUntilAtMost(held, 0);
}

void BodyDigest::Update(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t room = kBlockBytes - m_block.size();
        const std::size_t taken = std::min(room, bytes.size());
        m_block.append(bytes.data(), taken);
        bytes.remove_prefix(taken);
        if (m_block.size() == kBlockBytes) HandOn();
    }
}

void BodyDigest::Take(std::string& block) {
    if (block.size() != kBlockBytes || !m_block.empty()) {
        Update(block);
        block.clear();
        return;
    }
    std::swap(block, m_block);
    HandOn();
    // HandOn left a spare block with room for a whole one in `m_block`: it is the caller's now.
    std::swap(block, m_block);
}

void BodyDigest::HandOn() {
    std::string next;
    {
        std::unique_lock held(m_state->lock);
        m_state->WaitUntilAtMost(held, kBlocksInFlight - 1);
        ++m_state->inFlight;
        if (!m_state->spare.empty()) {
            next = std::move(m_state->spare.back());
            m_state->spare.pop_back();
        }
    }
    next.clear();
    next.reserve(kBlockBytes);
    std::swap(next, m_block);
    TransferThread::Instance().PostDigest([state = m_state, block = std::move(next)]() mutable {
        // Hashed outside the lock, so the transfer is never held up by it.
        if (state->usable) EVP_DigestUpdate(state->context, block.data(), block.size());
        std::lock_guard held(state->lock);
        state->spare.push_back(std::move(block));
        --state->inFlight;
        state->changed.notify_all();
    });
}

std::string BodyDigest::HexDigest() {
    std::unique_lock held(m_state->lock);
    m_state->WaitUntilAtMost(held, 0);
    State& state = *m_state;
    if (!state.usable) return {};
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestUpdate(state.context, m_block.data(), m_block.size()) != 1 ||
        EVP_DigestFinal_ex(state.context, md, &length) != 1)
        return {};
    m_block.clear();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[md[i] >> 4];
        hex += kHex[md[i] & 15];
    }
    return hex;
}

}  // namespace Vela::Core::Net
