/*
 * Reads and builds asset bundles whose numbers are stored low byte first. Open and FromMemory wrap
 * their input in a Source, step past the scramble mark if there is one, and hand the Source to
 * Parse, which checks the header and table and returns a BundleFile that owns it. Later reads go
 * through Source::ReadRange, which checks the range and undoes the scrambling, so the code above
 * it works with plain offsets from the bundle's byte 0. BundleWriter lays out the same format from
 * entries held in memory.
 */
#include "engine/assets/BundleFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/io/SafePath.h"

namespace Vela::Engine {
namespace {

// The name's own bytes come on top: an entry named "a/b" takes 19 + 3 = 22 table bytes. Parse
// bases its bounds checks on this and Bytes its table size, so it must match the fields both
// handle.
constexpr std::size_t kEntryFixedBytes = 2 + 1 + 8 + 8;  // name length, kind, offset, size

// Shifting out one byte at a time gives the same file on any machine: 0x1234 is written as 34 12.
void PutU16(std::string& out, std::uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Little-endian reads from a buffer whose length the caller checked.
std::uint64_t GetLe(const unsigned char* p, int bytes) {
    // Starts at the highest byte: 34 12 gives 0x12 first, then 0x12 << 8 | 0x34 = 0x1234.
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Relies on the kinds running without gaps from 1 to Manifest. A kind added after Manifest is
// refused by Parse until this bound moves too.
bool KnownKind(std::uint8_t kind) {
    return kind >= 1 && kind <= static_cast<std::uint8_t>(BundleAssetKind::Manifest);
}

}  // namespace

std::string_view BundleAssetKindName(BundleAssetKind kind) {
    switch (kind) {
        case BundleAssetKind::Text:
            return "text";
        case BundleAssetKind::Texture:
            return "texture";
        case BundleAssetKind::Sprite:
            return "sprite";
        case BundleAssetKind::AudioClip:
            return "audio clip";
        case BundleAssetKind::Material:
            return "material";
        case BundleAssetKind::ShaderReference:
            return "shader reference";
        case BundleAssetKind::Mesh:
            return "mesh";
        case BundleAssetKind::Font:
            return "font";
        case BundleAssetKind::ObjectTemplate:
            return "object template";
        case BundleAssetKind::Scene:
            return "scene";
        case BundleAssetKind::Manifest:
            return "manifest";
    }
    return "unknown";
}

// Where the bytes are: a file read by range, or a buffer. A scrambled bundle's bytes start after
// the scramble mark; byte i after it was combined with key[i mod key length], which a range read
// undoes by position.
struct BundleFile::Source {
    // Null means the data is in `bytes`. The Source owns the handle, so the early returns in Open
    // close the file through the destructor.
    std::FILE* file = nullptr;
    std::string bytes;
    std::uint64_t start = 0;  // where the bundle's byte 0 lies
    std::uint64_t size = 0;   // the bundle's bytes, after `start`
    std::string key;          // set for a scrambled bundle

    ~Source() {
        if (file) std::fclose(file);
    }
    // Exactly `length` bytes at `offset`, within the size checked at open.
    Result<std::string> ReadRange(std::uint64_t offset, std::uint64_t length) const {
        // Compares by subtraction because offset + length could wrap around. With size 100, offset
        // 90 allows length 10 but not 11, and offset 100 allows only length 0.
        if (offset > size || length > size - offset) return Failure{"range beyond the end of the data"};
        std::string out;
        if (!file) {
            out = bytes.substr(static_cast<std::size_t>(start + offset), static_cast<std::size_t>(length));
        } else {
            out.assign(static_cast<std::size_t>(length), '\0');
            if (length == 0) return out;
            // This moves the file's one read position although the method is const, so two reads
            // at once on the same Source would disturb each other.
            if (fseeko(file, static_cast<off_t>(start + offset), SEEK_SET) != 0)
                return Failure{std::strerror(errno)};
            if (std::fread(out.data(), 1, out.size(), file) != out.size())
                return Failure{std::ferror(file) ? std::strerror(errno) : "the file ended early"};
        }
        if (!key.empty()) {
            // The key repeats from the bundle's byte 0, so a range can begin part way through it:
            // with a 5-byte key, offset 12 starts at key[2].
            std::size_t k = static_cast<std::size_t>(offset % key.size());
            for (char& c : out) {
                c = static_cast<char>(c ^ key[k]);
                if (++k == key.size()) k = 0;
            }
        }
        return out;
    }
    // Looks for the scramble mark at the start; a scrambled bundle needs the key.
    Status DetectScrambling(const std::string& label, std::string_view scrambleKey) {
        const std::string_view mark = BundleFormat::kScrambleMark;
        // With nothing after a possible mark the data passes as plain, and Parse then refuses it
        // for lacking a full header.
        if (size <= mark.size()) return {};
        std::string head(mark.size(), '\0');
        if (!file) {
            head = bytes.substr(0, mark.size());
        } else if (fseeko(file, 0, SEEK_SET) != 0 ||
                   std::fread(head.data(), 1, head.size(), file) != head.size()) {
            // A failed read is not reported here. The data counts as plain, and Parse reads the
            // start again and decides.
            return {};
        }
        if (head != mark) return {};
        if (scrambleKey.empty())
            return Failure{"bundle " + label + " is scrambled and no scramble key is set"};
        // These three change together: from here on ReadRange skips the mark and unscrambles.
        // Offsets in the table therefore count from the byte after the mark, so offset 16 is byte
        // 20 of the file.
        start = mark.size();
        size -= mark.size();
        key = std::string(scrambleKey);
        return {};
    }
};

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// Source type.
BundleFile::BundleFile(BundleFile&&) noexcept = default;
BundleFile& BundleFile::operator=(BundleFile&&) noexcept = default;
BundleFile::~BundleFile() = default;

Result<BundleFile> BundleFile::Open(const std::filesystem::path& path, std::string_view scrambleKey) {
    const std::string label = PathForLog(path);
    std::error_code error;
    // On Linux fopen opens a folder for reading and only the later reads fail, so a folder is
    // refused here with a clear message. If the check itself fails it returns false, and fopen
    // gets to report the reason.
    if (std::filesystem::is_directory(path, error))
        return Failure{"bundle " + label + " is a folder, not a file"};
    auto source = std::make_unique<Source>();
    source->file = std::fopen(path.c_str(), "rb");
    if (!source->file) return Failure{"bundle " + label + " cannot be opened: " + std::strerror(errno)};
    if (fseeko(source->file, 0, SEEK_END) != 0)
        return Failure{"bundle " + label + ": " + std::strerror(errno)};
    const off_t end = ftello(source->file);
    if (end < 0) return Failure{"bundle " + label + ": " + std::strerror(errno)};
    source->size = static_cast<std::uint64_t>(end);
    if (Status scrambled = source->DetectScrambling(label, scrambleKey); !scrambled)
        return Failure{scrambled.Error()};
    return Parse(std::move(source), label);
}

Result<BundleFile> BundleFile::FromMemory(std::string bytes, std::string label,
                                          std::string_view scrambleKey) {
    auto source = std::make_unique<Source>();
    // The size is taken before the string is moved from.
    source->size = bytes.size();
    source->bytes = std::move(bytes);
    if (Status scrambled = source->DetectScrambling(label, scrambleKey); !scrambled)
        return Failure{scrambled.Error()};
    return Parse(std::move(source), std::move(label));
}

Result<BundleFile> BundleFile::Parse(std::unique_ptr<Source> source, std::string label) {
    auto fail = [&](const std::string& why) { return Failure{"bundle " + label + " is not usable: " + why}; };
    // Success here also proves that the data holds at least the header, so the subtraction in the
    // table check below cannot wrap.
    Result<std::string> header = source->ReadRange(0, BundleFormat::kHeaderBytes);
    if (!header)
        return fail("shorter than its " + std::to_string(BundleFormat::kHeaderBytes) + "-byte header");
    const auto* h = reinterpret_cast<const unsigned char*>(header->data());
    // Header fields by position: magic at 0, version at 4, flags at 6, entry count at 8, table
    // length at 12.
    if (header->compare(0, 4, BundleFormat::kMagic) != 0) return fail("it does not start with \"VBDL\"");
    const auto version = static_cast<std::uint16_t>(GetLe(h + 4, 2));
    if (version != BundleFormat::kVersion)
        return fail("format version " + std::to_string(version) + ", this build reads version " +
                    std::to_string(BundleFormat::kVersion));
    BundleFile bundle;
    bundle.m_flags = static_cast<std::uint16_t>(GetLe(h + 6, 2));
    const auto count = static_cast<std::uint32_t>(GetLe(h + 8, 4));
    const auto tableBytes = static_cast<std::uint32_t>(GetLe(h + 12, 4));
    if (count > BundleFormat::kMaxEntries)
        return fail(std::to_string(count) + " entries, more than a bundle may hold");
    // The table must fit the data and be large enough for its entries before anything is allocated.
    if (tableBytes > source->size - BundleFormat::kHeaderBytes)
        return fail("its entry table runs past the end");
    // Names only add to this minimum: 3 entries need at least 57 table bytes. It keeps a huge
    // count with a tiny table from reaching the reserve below.
    if (std::uint64_t(count) * kEntryFixedBytes > tableBytes)
        return fail("its entry table is too short for its entries");
    Result<std::string> table = source->ReadRange(BundleFormat::kHeaderBytes, tableBytes);
    if (!table) return fail(table.Error());

    const auto* t = reinterpret_cast<const unsigned char*>(table->data());
    std::size_t at = 0;
    std::unordered_set<std::string_view> names;
    bundle.m_entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string where = "entry " + std::to_string(i);
        // `at` stays within the table because an entry's full length is checked before it is
        // added, so the difference cannot wrap.
        if (table->size() - at < kEntryFixedBytes) return fail(where + " is cut short");
        const auto nameBytes = static_cast<std::size_t>(GetLe(t + at, 2));
        if (nameBytes == 0 || nameBytes > BundleFormat::kMaxNameBytes)
            return fail(where + " has a name of " + std::to_string(nameBytes) + " bytes");
        if (table->size() - at - kEntryFixedBytes < nameBytes) return fail(where + " is cut short");
        BundleEntry entry;
        entry.name.assign(table->data() + at + 2, nameBytes);
        // The fields after the name shift with its length. For a 5-byte name the kind is at +7,
        // the offset at +8, the size at +16 and the next entry at +24.
        const std::uint8_t kind = t[at + 2 + nameBytes];
        entry.offset = GetLe(t + at + 3 + nameBytes, 8);
        entry.size = GetLe(t + at + 11 + nameBytes, 8);
        at += kEntryFixedBytes + nameBytes;
        const std::string named = where + " (" + QuotedForLog(entry.name) + ")";
        if (!IsSafeRelativePath(entry.name, PathForm::Canonical))
            return fail(named + " has a name that leaves its folder");
        if (!KnownKind(kind)) return fail(named + " is of unknown kind " + std::to_string(kind));
        entry.kind = static_cast<BundleAssetKind>(kind);
        // Subtracts for the same reason as ReadRange. An empty payload may lie exactly at the end
        // of the data.
        if (entry.offset > source->size || entry.size > source->size - entry.offset)
            return fail(named + " lies beyond the end of the data");
        bundle.m_entries.push_back(std::move(entry));
    }
    if (at != table->size())
        return fail("its entry table has " + std::to_string(table->size() - at) + " bytes left over");
    // Runs only once the list is full: the set holds views into the entries' names, and moving an
    // entry into the list could leave a view of a short name dangling.
    for (const BundleEntry& entry : bundle.m_entries)
        if (!names.insert(entry.name).second)
            return fail("the name " + QuotedForLog(entry.name) + " is listed twice");
    // The source and label are given up last, since the checks above still read from one and
    // `fail` puts the other in its messages.
    bundle.m_source = std::move(source);
    bundle.m_label = std::move(label);
    return bundle;
}

// Scans the table from the start, so the cost grows with the number of entries. The pointer leads
// into m_entries and lasts as long as that list does.
const BundleEntry* BundleFile::Find(std::string_view name) const {
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const BundleEntry& e) { return e.name == name; });
    return found == m_entries.end() ? nullptr : &*found;
}

std::vector<std::string> BundleFile::ScenePaths() const {
    std::vector<std::string> scenes;
    for (const BundleEntry& entry : m_entries)
        if (entry.kind == BundleAssetKind::Scene) scenes.push_back(entry.name);
    return scenes;
}

Result<std::string> BundleFile::Read(std::string_view name) const {
    const BundleEntry* entry = Find(name);
    if (!entry) return Failure{"bundle " + m_label + " has no asset " + QuotedForLog(name)};
    return Read(*entry);
}

// Only the entry's offset and size choose the bytes; its name just serves the message. An entry
// must therefore come from this bundle, or the range is taken from unrelated data.
Result<std::string> BundleFile::Read(const BundleEntry& entry) const {
    Result<std::string> bytes = m_source->ReadRange(entry.offset, entry.size);
    if (!bytes)
        return Failure{"asset " + QuotedForLog(entry.name) + " of bundle " + m_label +
                       " cannot be read: " + bytes.Error()};
    return bytes;
}

// Applies the same name rules as Parse, so a name accepted here is not refused on reading. The
// length limit also keeps the 16-bit name length in Bytes from being cut off.
bool BundleWriter::Add(std::string name, BundleAssetKind kind, std::string payload) {
    if (name.empty() || name.size() > BundleFormat::kMaxNameBytes ||
        !IsSafeRelativePath(name, PathForm::Canonical))
        return false;
    if (std::any_of(m_entries.begin(), m_entries.end(), [&](const Pending& p) { return p.name == name; }))
        return false;
    m_entries.push_back({std::move(name), kind, std::move(payload)});
    return true;
}

std::string BundleWriter::Bytes() const {
    std::size_t tableBytes = 0;
    for (const Pending& p : m_entries) tableBytes += kEntryFixedBytes + p.name.size();
    std::string out;
    out.append(BundleFormat::kMagic);
    PutU16(out, BundleFormat::kVersion);
    PutU16(out, m_flags);
    PutU32(out, static_cast<std::uint32_t>(m_entries.size()));
    PutU32(out, static_cast<std::uint32_t>(tableBytes));
    // Payloads start right after the table. Entries "a" with 3 bytes and "bc" with 4 give a table
    // of 20 + 21 = 41 bytes, so their offsets are 16 + 41 = 57 and 60.
    std::uint64_t offset = BundleFormat::kHeaderBytes + tableBytes;
    for (const Pending& p : m_entries) {
        PutU16(out, static_cast<std::uint16_t>(p.name.size()));
        out += p.name;
        out.push_back(static_cast<char>(p.kind));
        PutU64(out, offset);
        PutU64(out, p.payload.size());
        offset += p.payload.size();
    }
    // Must follow the same order as the table loop, because the offsets written there assume it.
    for (const Pending& p : m_entries) out += p.payload;
    return out;
}

Status BundleWriter::WriteTo(const std::filesystem::path& path) const {
    return WriteFileAtomic(path, Bytes());
}

}  // namespace Vela::Engine
