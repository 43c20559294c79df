#include "tavrel/tools/wad/wad_reader.h"

#include "platform/atomic_file.h"
#include "platform/binary_io.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "platform/ui_services.h"
#include "shared/path_text.h"
#include "tavrel/frame/record_load.h"
#include "tavrel/frame/tavrel_state.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace tavrel {

bool WadSource::Read(uint64_t offset, size_t count, std::string& out) {
    bool complete = false;
    // No zero fill first: the read overwrites every byte it keeps.
    out.resize_and_overwrite(count, [&](char* buffer, size_t) {
        complete = ReadInto(offset, count, buffer);
        return complete ? count : 0;
    });
    return complete;
}

bool MemoryWadSource::ReadInto(uint64_t offset, size_t count, char* dest) {
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    if (count > 0) std::memcpy(dest, bytes_.data() + offset, count);
    return true;
}

namespace {

// A wad on disk, read with positioned reads so that skipped sections are never touched.
class FileWadSource : public WadSource {
  public:
    explicit FileWadSource(std::string_view path) { Open(platform::OpenToRead(path)); }
    // A file of an open folder by its name there; resolved from its whole path when the name is
    // not found as written.
    FileWadSource(int folder, std::string_view path) {
        const int fd = platform::OpenToReadIn(folder, platform::Cp1252ToUtf8(GetFileName(path)), path);
        if (fd < 0 && errno == ENOENT) {
            Open(platform::OpenToRead(path));
        } else {
            Open(fd);
        }
    }
    void Open(int fd) {
        fd_ = fd;
        struct stat info {};
        if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
            size_ = static_cast<uint64_t>(info.st_size);
        } else if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FileWadSource() override {
        if (fd_ >= 0) close(fd_);
    }
    FileWadSource(const FileWadSource&) = delete;
    FileWadSource& operator=(const FileWadSource&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool ReadInto(uint64_t offset, size_t count, char* dest) override {
        if (offset > size_ || count > size_ - offset) return false;
        size_t done = 0;
        while (done < count) {
            const ssize_t n = pread(fd_, dest + done, count - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done == count;
    }

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Walks the sections in file order; every count is checked against what the file still holds.
class SectionReader {
  public:
    // `lean`: a miss reads what is asked plus one block, never the long read-ahead, so a reader
    // that jumps over most tables reads only the bytes it keeps and the count words after them.
    explicit SectionReader(WadSource& source, bool lean = false) : source_(source), lean_(lean) {}

    uint64_t Position() const { return pos_; }
    bool Seek(uint64_t position) {
        if (position > source_.Size()) return false;
        pos_ = position;
        return true;
    }
    // The position as a 32-bit offset of the record; a wad past 2 GB cannot be described.
    bool Offset32(int32_t& offset) const {
        if (pos_ > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        offset = static_cast<int32_t>(pos_);
        return true;
    }
    bool Int32(int32_t& value) {
        std::string bytes;
        if (!Read(pos_, 4, bytes)) return false;
        pos_ += 4;
        platform::BinaryReader reader(bytes);
        return reader.I32(value);
    }
    // Reads ahead from here: one read serves the tables after the mesh data up to the keyframes,
    // which, being most of what follows, are read straight into their list (or jumped over).
    bool ReadRest() {
        const uint64_t ahead = lean_ ? kLeanReadAhead : kReadAhead;
        return pos_ <= source_.Size() && Load(pos_, std::min<uint64_t>(source_.Size() - pos_, ahead));
    }
    // A non-negative count of records of `width` bytes that the file still holds.
    bool Count(int32_t& count, size_t width) {
        if (!Int32(count) || count < 0) return false;
        return static_cast<uint64_t>(count) * width <= source_.Size() - pos_;
    }
    bool Skip(uint64_t bytes) {
        if (bytes > source_.Size() - pos_) return false;
        pos_ += bytes;
        return true;
    }
    // One read of a whole table.
    // A view of the table's bytes, valid until the next read.
    bool Table(int32_t count, size_t width, std::string_view& bytes) {
        const auto size = static_cast<size_t>(static_cast<uint64_t>(count) * width);
        if (!Fill(pos_, size)) return false;
        bytes = std::string_view(tail_).substr(static_cast<size_t>(pos_ - tailStart_), size);
        pos_ += size;
        return true;
    }

    // A whole table copied to `dest`: from the block read last when it holds it, else read
    // directly, so a large table is copied once.
    bool TableInto(size_t size, char* dest) {
        if (pos_ >= tailStart_ && pos_ - tailStart_ <= tail_.size() &&
            size <= tail_.size() - (pos_ - tailStart_)) {
            if (size > 0) std::memcpy(dest, tail_.data() + (pos_ - tailStart_), size);
        } else if (pos_ > source_.Size() || size > source_.Size() - pos_ ||
                   !source_.ReadInto(pos_, size, dest)) {
            return false;
        }
        pos_ += size;
        return true;
    }

  private:
    // Served from the block read last; a miss reads a block of at least kBlock bytes from the
    // offset on, so the few words between the skipped sections cost one read each group.
    bool Read(uint64_t offset, size_t count, std::string& out) {
        if (!Fill(offset, count)) return false;
        out.assign(tail_, static_cast<size_t>(offset - tailStart_), count);
        return true;
    }
    bool Fill(uint64_t offset, size_t count) {
        if (offset >= tailStart_ && offset - tailStart_ <= tail_.size() &&
            count <= tail_.size() - (offset - tailStart_))
            return true;
        if (offset > source_.Size() || count > source_.Size() - offset) return false;
        const uint64_t wanted = lean_ ? uint64_t(count) + kBlock : std::max(count, kBlock);
        return Load(offset, std::min<uint64_t>(wanted, source_.Size() - offset));
    }
    bool Load(uint64_t offset, uint64_t size) {
        if (!source_.Read(offset, static_cast<size_t>(size), tail_)) {
            tail_.clear();
            return false;
        }
        tailStart_ = offset;
        return true;
    }

    static constexpr size_t kBlock = 4096;
    static constexpr uint64_t kReadAhead = 64 * 1024;
    static constexpr uint64_t kLeanReadAhead = 16 * 1024; // the small tables after the animations

    WadSource& source_;
    bool lean_ = false;
    uint64_t pos_ = 0;
    std::string tail_;
    uint64_t tailStart_ = 0;
};

// The fields of one record of a table read whole, so every byte is there: plain little-endian
// loads, which a wad's thousands of animation records make worth it.
class RecordFields {
  public:
    explicit RecordFields(const char* at) : p_(reinterpret_cast<const unsigned char*>(at)) {}
    template <typename T> void operator()(T& value) {
        std::memcpy(&value, p_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
        p_ += sizeof(T);
    }

  private:
    const unsigned char* p_;
};

void ReadAnimation(RecordFields& f, WadAnimation& a) {
    f(a.FrameOffset);
    f(a.FrameRate);
    f(a.FrameSize);
    f(a.StateId);
    for (int32_t* v : {&a.Speed, &a.Accel, &a.SpeedSide, &a.AccelSide}) f(*v);
    for (int16_t* v : {&a.FrameStart, &a.FrameEnd, &a.NextAnim, &a.FrameNext, &a.NumStateChanges,
                       &a.StateChangeIndex, &a.NumAnimCommands, &a.AnimCommandsIndex})
        f(*v);
}

void ReadMoveable(RecordFields& f, WadMoveable& m) {
    f(m.ObjectId);
    f(m.NumMeshes);
    f(m.MeshPointerIndex);
    f(m.MeshTreeIndex);
    f(m.KeyframeOffset);
    f(m.AnimIndex);
}

// Reads a counted table of `width`-byte records into `list` with `one` per record.
template <typename T, typename ReadOne>
bool ReadList(SectionReader& in, int32_t& count, size_t width, std::vector<T>& list, ReadOne one) {
    list.clear();
    std::string_view bytes;
    if (!in.Count(count, width) || !in.Table(count, width, bytes)) return false;
    list.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < list.size(); ++i) {
        RecordFields fields(bytes.data() + i * width);
        one(fields, list[i]);
    }
    return true;
}

// A counted list of 16- or 32-bit words, converted in one pass: keyframe words alone can run to
// hundreds of thousands in a wad.
template <typename Word> bool ReadWords(SectionReader& in, int32_t& count, std::vector<Word>& list) {
    list.clear();
    if (!in.Count(count, sizeof(Word))) return false;
    list.resize(static_cast<size_t>(count));
    const size_t size = list.size() * sizeof(Word);
    if constexpr (std::endian::native == std::endian::little) {
        return in.TableInto(size, reinterpret_cast<char*>(list.data()));
    }
    std::string_view bytes;
    if (!in.Table(count, sizeof(Word), bytes)) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (Word& word : list) {
        std::make_unsigned_t<Word> v = 0;
        for (size_t k = 0; k < sizeof(Word); ++k)
            v |= static_cast<std::make_unsigned_t<Word>>(p[k]) << (8 * k);
        word = static_cast<Word>(v);
        p += sizeof(Word);
    }
    return true;
}

// A counted table jumped over, checked as a read of it would be.
bool SkipList(SectionReader& in, size_t width) {
    int32_t count = 0;
    return in.Count(count, width) && in.Skip(uint64_t(count) * width);
}

bool ReadVersion(SectionReader& in, WadRecord& wad) {
    return in.Int32(wad.Version) && (wad.Version == 129 || wad.Version == 130);
}

// Texture samples and texture map, jumped over.
bool SkipTextures(SectionReader& in) {
    int32_t samples = 0, mapSize = 0;
    return in.Count(samples, 8) && in.Skip(uint64_t(samples) * 8) && in.Count(mapSize, 1) &&
           in.Skip(uint64_t(mapSize));
}

bool ReadPointers(SectionReader& in, WadRecord& wad) {
    return ReadWords(in, wad.MeshPointerCount, wad.MeshPointers);
}

enum class Tables { All, Comparison };

// Sections 10 to 23: animations to moveables, with the offsets the writers use. The comparison
// set jumps over what the comparisons across wads never look at, with the same checks.
bool ReadTables(SectionReader& in, WadRecord& wad, Tables tables) {
    const bool all = tables == Tables::All;
    if (!in.Offset32(wad.AnimationsOffset) || !in.ReadRest()) return false;
    if (!ReadList(in, wad.AnimationCount, kWadAnimationBytes, wad.Animations, ReadAnimation)) return false;
    if (all ? !ReadList(in, wad.StateChangeCount, 6, wad.StateChanges,
                        [](RecordFields& f, WadStateChange& s) {
                            for (int16_t* v : {&s.StateId, &s.NumAnimDispatches, &s.AnimDispatchOff}) f(*v);
                        })
            : !SkipList(in, 6))
        return false;
    if (all ? !ReadList(in, wad.DispatchCount, 8, wad.Dispatches,
                        [](RecordFields& f, WadDispatch& d) {
                            for (int16_t& word : d.Words) f(word);
                        })
            : !SkipList(in, 8))
        return false;
    int32_t count = 0;
    if (!in.Count(count, 2)) return false;
    if (!in.Offset32(wad.CommandsOffset) || !in.Seek(in.Position() - 4)) return false;
    if (!ReadWords(in, wad.CommandWordCount, wad.CommandWords)) return false;
    if (!in.Count(count, 4)) return false;
    if (!in.Offset32(wad.MeshTreeOffset) || !in.Seek(in.Position() - 4)) return false;
    if (all ? !ReadWords(in, wad.MeshTreeWordCount, wad.MeshTreeWords) : !SkipList(in, 4)) return false;
    if (all ? !ReadWords(in, wad.KeyframeWordCount, wad.KeyframeWords) : !SkipList(in, 2)) return false;
    return ReadList(in, wad.MoveableCount, 18, wad.Moveables, ReadMoveable);
}

bool ReadVertices(platform::BinaryReader& r, int count, std::vector<WadVertex>& list) {
    list.resize(static_cast<size_t>(count));
    for (WadVertex& v : list)
        if (!r.I16(v.X) || !r.I16(v.Y) || !r.I16(v.Z)) return false;
    return true;
}

// One mesh of the mesh data block that starts at file offset `base`.
bool ReadMesh(platform::BinaryReader& r, uint64_t base, WadMesh& mesh) {
    const size_t start = r.Position();
    for (int16_t& word : mesh.SphereWords)
        if (!r.I16(word)) return false;
    if (!r.I16(mesh.VertexCount)) return false;
    mesh.VerticesOffset = static_cast<int32_t>(base + r.Position());
    if (mesh.VertexCount > 0 && !ReadVertices(r, mesh.VertexCount, mesh.Vertices)) return false;
    if (!r.I16(mesh.NormalCount)) return false;
    mesh.NormalsOffset = static_cast<int32_t>(base + r.Position());
    if (mesh.NormalCount > 0 && !ReadVertices(r, mesh.NormalCount, mesh.Normals)) return false;
    if (mesh.NormalCount < 0) {
        mesh.Lights.resize(static_cast<size_t>(-int32_t(mesh.NormalCount)));
        for (int16_t& light : mesh.Lights)
            if (!r.I16(light)) return false;
    }
    if (!r.I16(mesh.PolygonCount)) return false;
    mesh.PolygonsOffset = static_cast<int32_t>(base + r.Position());
    if (mesh.PolygonCount > 0) {
        mesh.Polygons.resize(static_cast<size_t>(mesh.PolygonCount));
        for (WadPolygon& p : mesh.Polygons) {
            if (!r.I16(p.Shape) || !r.I16(p.Corners[0]) || !r.I16(p.Corners[1]) || !r.I16(p.Corners[2]))
                return false;
            if (p.Shape == 9 && !r.I16(p.Corners[3])) return false;
            if (!r.I16(p.Texture) || !r.I16(p.Attributes)) return false;
        }
    }
    // Meshes start on 4-byte boundaries of their own length.
    return r.Skip((r.Position() - start) % 4);
}

} // namespace

namespace {

WadParse ParseOffsetsForm(WadSource& source, WadRecord& wad, Tables tables) {
    SectionReader in(source, tables == Tables::Comparison);
    if (!ReadVersion(in, wad)) return WadParse::WrongVersion;
    const bool ok = SkipTextures(in) && in.Offset32(wad.MeshPointersOffset) &&
                    (tables == Tables::All ? ReadPointers(in, wad) : SkipList(in, 4)) && SkipList(in, 2) &&
                    ReadTables(in, wad, tables);
    wad.FileLength = source.Size();
    return ok ? WadParse::Ok : WadParse::Damaged;
}

} // namespace

WadParse ParseWadAnimations(WadSource& source, WadRecord& wad) {
    return ParseOffsetsForm(source, wad, Tables::All);
}

WadParse ParseWadComparisonTables(WadSource& source, WadRecord& wad) {
    return ParseOffsetsForm(source, wad, Tables::Comparison);
}

WadParse ParseWadMeshes(WadSource& source, WadRecord& wad) {
    SectionReader in(source);
    if (!ReadVersion(in, wad)) return WadParse::WrongVersion;
    if (!SkipTextures(in) || !ReadPointers(in, wad) || wad.MeshPointerCount == 0) return WadParse::Damaged;

    // Pointers become mesh ordinals: the i-th rising value names the i-th mesh of the data.
    int32_t highest = 0, ordinal = 0;
    for (size_t i = 1; i < wad.MeshPointers.size(); ++i) {
        if (wad.MeshPointers[i] > highest) {
            highest = wad.MeshPointers[i];
            wad.MeshPointers[i] = ++ordinal;
        } else {
            wad.MeshPointers[i] = 0;
        }
    }
    if (ordinal + 1 > std::numeric_limits<int16_t>::max()) return WadParse::Damaged;
    wad.MeshCount = static_cast<int16_t>(ordinal + 1);

    int32_t meshWords = 0;
    std::string_view view;
    if (!in.Count(meshWords, 2)) return WadParse::Damaged;
    const uint64_t base = in.Position();
    if (!in.Table(meshWords, 2, view)) return WadParse::Damaged;
    const std::string block(view); // the tables after it are read into the same buffer
    // A mesh past the end of the mesh data is a damaged file, never the next table read as mesh.
    platform::BinaryReader meshes(block);
    wad.Meshes.resize(static_cast<size_t>(wad.MeshCount));
    for (WadMesh& mesh : wad.Meshes)
        if (!ReadMesh(meshes, base, mesh)) return WadParse::Damaged;
    if (!ReadTables(in, wad, Tables::All)) return WadParse::Damaged;
    // The offsets belong to the offsets form only.
    wad.AnimationsOffset = wad.CommandsOffset = wad.MeshTreeOffset = wad.MeshPointersOffset = 0;
    wad.FileLength = source.Size();
    return WadParse::Ok;
}

namespace {

bool ChooseWadFile(std::string& path) {
    if (!path.empty()) return true;
    platform::FileDialogRequest request;
    request.title = "Select wad file";
    request.initialFolder = State().Settings.CurrentTrleFolder.Value() + "\\graphics\\wads";
    request.filter = "Wad Files|*.wad";
    std::string chosen;
    if (!platform::Ui().OpenFileDialog(request, chosen) || chosen.empty()) return false;
    path = chosen;
    return true;
}

} // namespace

namespace {

WadParse ParseFrom(FileWadSource& source, const std::string& path, WadForm form, WadRecord& record) {
    if (!source.IsOpen()) return WadParse::Damaged;
    const WadParse result = form == WadForm::Full         ? ParseWadMeshes(source, record)
                            : form == WadForm::Comparison ? ParseWadComparisonTables(source, record)
                                                          : ParseWadAnimations(source, record);
    if (result == WadParse::Ok) record.WadPath = path;
    return result;
}

} // namespace

WadParse ParseWadFile(const std::string& path, WadForm form, WadRecord& record) {
    FileWadSource source(path);
    return ParseFrom(source, path, form, record);
}

WadParse ParseWadFileIn(int folder, const std::string& path, WadForm form, WadRecord& record) {
    FileWadSource source(folder, path);
    return ParseFrom(source, path, form, record);
}

bool ReportWadParse(const std::string& path, WadParse result) {
    if (result == WadParse::WrongVersion)
        platform::Ui().Message("File " + GetFileName(path) + " is not a correct wad file",
                               platform::MsgButtons::Ok, platform::MsgIcon::Error);
    if (result == WadParse::Damaged)
        platform::Ui().Message("Unhandled error trying to load wad file: " + path, platform::MsgButtons::Ok,
                               platform::MsgIcon::Error);
    return result == WadParse::Ok;
}

namespace {

bool ReadWad(std::string& path, WadRecord& record, WadForm form) {
    if (!ChooseWadFile(path)) return false;
    WadRecord fresh;
    const WadParse result = ParseWadFile(path, form, fresh);
    if (result == WadParse::Damaged && form == WadForm::Full) record = WadRecord{};
    if (!ReportWadParse(path, result)) return false;
    fresh.ReadCount = NextReadCount();
    record = std::move(fresh);
    return true;
}

} // namespace

bool ReadWadAnimations(std::string& path, WadRecord& record) {
    return ReadWad(path, record, WadForm::Offsets);
}

bool ReadWadMeshes(std::string& path, WadRecord& record) {
    return ReadWad(path, record, WadForm::Full);
}

void ForgetWad(WadRecord& record) {
    record = WadRecord{};
    record.ReadCount = NextReadCount();
}

void WriteWadAnimation(platform::BinaryWriter& w, const WadAnimation& a) {
    w.I32(a.FrameOffset);
    w.U8(a.FrameRate);
    w.U8(a.FrameSize);
    w.I16(a.StateId);
    for (int32_t v : {a.Speed, a.Accel, a.SpeedSide, a.AccelSide}) w.I32(v);
    for (int16_t v : {a.FrameStart, a.FrameEnd, a.NextAnim, a.FrameNext, a.NumStateChanges,
                      a.StateChangeIndex, a.NumAnimCommands, a.AnimCommandsIndex})
        w.I16(v);
}

const WadMoveable* FindMoveable(const WadRecord& wad, int32_t slot) {
    for (const WadMoveable& m : wad.Moveables)
        if (m.ObjectId == slot) return &m;
    return nullptr;
}

SlotRange GetSlotRange(const WadRecord& wad, int32_t slot) {
    const int32_t animations = static_cast<int32_t>(wad.Animations.size());
    for (size_t i = 0; i < wad.Moveables.size(); ++i) {
        if (wad.Moveables[i].ObjectId != slot) continue;
        const int32_t first = wad.Moveables[i].AnimIndex;
        if (first < 0 || first >= animations) return {};
        int32_t end = animations;
        for (size_t j = i + 1; j < wad.Moveables.size(); ++j)
            if (wad.Moveables[j].AnimIndex != -1) {
                end = std::min<int32_t>(wad.Moveables[j].AnimIndex, animations);
                break;
            }
        return end > first ? SlotRange{first, end - first} : SlotRange{first, 0};
    }
    return {};
}

} // namespace tavrel
