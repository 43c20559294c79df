/*
 * Reads a wav file, or wav bytes held in memory, through libsndfile as interleaved floats and
 * brings them to the layout of one conversion mode. WavReader opens the source and checks it.
 * ConvertStream pulls blocks from the reader and mixes the channels down to one when the channel
 * count changes. It resamples with soxr when the rate changes and hands 16-bit blocks to a sink.
 * WavConverter points that sink at a libsndfile writer on a work file in a private temporary
 * folder, and moves that file onto the target only after the stream and the close have both
 * succeeded.
 */
#include "tavrel/tools/media/wav_converter.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/private_folder.h"
#include "shared/file_ops.h"
#include "shared/path_text.h"
#include "tavrel/tools/media/audio_formats.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tavrel {
namespace {

// Frames read per block. It sizes the in, mixed and resampled buffers of ConvertStream, so the
// memory one conversion uses grows with the channel count, not with the file's length.
constexpr size_t kBlockFrames = 16384;
// Rates outside this range are refused: a tiny rate would make the resampler blow a small file
// up to any size.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;
// With at most 64 channels, one read block holds at most 16384 x 64 floats, which is 4 MiB.
constexpr int kMostChannels = 64;

// The target layout of a mode. A rate or channel count of zero keeps the source's value, as mode 5
// does; subtype is the libsndfile sample encoding that is written.
struct Layout {
    int rate = 0;     // 0: the source's
    int channels = 0; // 0: the source's
    int subtype = SF_FORMAT_PCM_16;
};

// Maps a mode to its target layout and returns false for anything outside 1 to 5. ConvertStream
// and WavConverter both turn that false into an error before they do any work. Modes 1 and 3
// produce the same layout, so the layout alone does not tell them apart.
bool ModeLayout(int32_t mode, Layout& layout) {
    switch (mode) {
    case 1:
    case 3:
        layout = {44100, 2, SF_FORMAT_PCM_16};
        return true;
    case 2:
        layout = {44100, 2, SF_FORMAT_MS_ADPCM};
        return true;
    case 4:
        layout = {22050, 1, SF_FORMAT_PCM_16};
        return true;
    case 5:
        layout = {0, 0, SF_FORMAT_PCM_16};
        return true;
    default:
        return false;
    }
}

// libsndfile's virtual file over bytes in memory.
sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<WavReader::Memory*>(user)->bytes.size());
}
// Works out the target position from whence, then clamps it to 0..size, so a seek before the start
// or past the end lands on an edge instead of failing. For example, with 100 bytes, SEEK_END with
// offset 10 gives position 100.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<WavReader::Memory*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR)
        to = m->position + offset;
    else if (whence == SEEK_END)
        to = size + offset;
    m->position = std::clamp<sf_count_t>(to, 0, size);
    return m->position;
}
sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<WavReader::Memory*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    // n is the number of bytes left after the position, capped by count and never negative. With
    // 100 bytes, position 90 and count 64, n is 10; at the end it is 0.
    const sf_count_t n = std::clamp<sf_count_t>(size - m->position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->position, static_cast<size_t>(n));
    m->position += n;
    return n;
}
// The virtual file is only ever opened in read mode, so a write reports zero bytes written.
sf_count_t MemWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t MemTell(void* user) {
    return static_cast<WavReader::Memory*>(user)->position;
}

// Scales full-scale floats by 32768, rounds to the nearest integer and clamps. 1.0 gives 32768,
// which clamps to 32767; -1.0 gives -32768; 0.5 gives 16384.
int16_t ToShort(float x) {
    const long v = std::lrint(static_cast<double>(x) * 32768.0);
    return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
}

// Opens the conversion's own work file, in its private folder, to write the converted sound into.
SNDFILE* OpenWorkSound(const std::string& partial, SF_INFO& info) {
    return sf_open(platform::NativePath(partial).c_str(), SFM_WRITE, &info);
}

} // namespace

// Closes the sound before the descriptor. OpenFile passes SF_FALSE to sf_open_fd, so libsndfile
// leaves fd_ open and it has to be closed here.
WavReader::~WavReader() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
    if (fd_ >= 0) close(fd_);
}

std::unique_ptr<WavReader> WavReader::OpenFile(std::string_view path, std::string& errorText) {
    std::unique_ptr<WavReader> reader(new WavReader);
    SF_INFO info{};
    const std::string name = GetFileName(path);
    // fd_ is stored in the reader straight away, so the reader's destructor closes it on every
    // failing return below.
    reader->fd_ = platform::OpenToRead(path);
    if (reader->fd_ < 0) {
        errorText = "Cannot read the wav file '" + name + "': " + ReadProblemOf(errno);
        return nullptr;
    }
    // SF_FALSE leaves ownership of the descriptor with the reader.
    reader->file_ = sf_open_fd(reader->fd_, SFM_READ, &info, SF_FALSE);
    if (!reader->file_) {
        errorText = "Cannot read the wav file '" + name + "': " + sf_strerror(nullptr);
        return nullptr;
    }
    reader->rate_ = info.samplerate;
    reader->channels_ = info.channels;
    // Check stores the name used in later read errors. It refuses formats, rates and channel
    // counts that the converter does not take; on refusal, the reader and its open file are
    // destroyed together.
    if (!reader->Check(name, errorText)) return nullptr;
    return reader;
}

std::unique_ptr<WavReader> WavReader::OpenBytes(std::string_view bytes, std::string& errorText) {
    std::unique_ptr<WavReader> reader(new WavReader);
    // memory_ is a member of the heap-allocated reader. The user pointer given to sf_open_virtual
    // therefore stays valid for as long as the reader lives.
    reader->memory_.bytes = bytes;
    // One static callback table serves every in-memory reader; each reader's own position and
    // bytes come in through the user pointer.
    static SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    reader->file_ = sf_open_virtual(&io, SFM_READ, &info, &reader->memory_);
    if (!reader->file_) {
        errorText = "Cannot read the wav data: " + std::string(sf_strerror(nullptr));
        return nullptr;
    }
    reader->rate_ = info.samplerate;
    reader->channels_ = info.channels;
    if (!reader->Check("wav data", errorText)) return nullptr;
    return reader;
}

// Asks libsndfile for the format it detected rather than trusting the file's name. The container
// must be WAV or WAVEX and the subtype one of the listed PCM or MS/IMA ADPCM kinds, so float wav,
// for example, is refused. rate_ and channels_ were copied from the open's SF_INFO before this
// call.
bool WavReader::Check(std::string_view name, std::string& errorText) {
    name_ = std::string(name);
    SF_INFO info{};
    sf_command(static_cast<SNDFILE*>(file_), SFC_GET_CURRENT_SF_INFO, &info, sizeof(info));
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    const bool known = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8 ||
                       subtype == SF_FORMAT_PCM_16 || subtype == SF_FORMAT_PCM_24 ||
                       subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_MS_ADPCM ||
                       subtype == SF_FORMAT_IMA_ADPCM;
    if (!wav || !known) {
        errorText = "The file '" + name_ + "' is not a PCM or 4-bit ADPCM wav file";
        return false;
    }
    // For example, a 500 Hz file is refused here, and so is one at 1 MHz.
    if (rate_ < kLowestRate || rate_ > kHighestRate) {
        errorText = "The sample rate of '" + name_ + "' (" + std::to_string(rate_) + " Hz) is not supported";
        return false;
    }
    if (channels_ < 1 || channels_ > kMostChannels) {
        errorText =
            "The number of channels of '" + name_ + "' (" + std::to_string(channels_) + ") is not supported";
        return false;
    }
    return true;
}

// A short read without an error is simply the end of the data. Only a zero count with libsndfile's
// error flag set counts as a failure, so a final partial block still comes back as success.
bool WavReader::Read(float* out, size_t frames, size_t& got, std::string& errorText) {
    auto* file = static_cast<SNDFILE*>(file_);
    const sf_count_t n = sf_readf_float(file, out, static_cast<sf_count_t>(frames));
    got = n > 0 ? static_cast<size_t>(n) : 0;
    if (got == 0 && sf_error(file) != SF_ERR_NO_ERROR) {
        errorText = "Error reading '" + name_ + "': " + sf_strerror(file);
        return false;
    }
    return true;
}

// Checks the mode, then loops. Each pass reads up to kBlockFrames frames, averages them to one
// channel if the channel counts differ, resamples if the rates differ, converts to 16 bits and
// passes the result to sink. If sink returns false, the function returns false and keeps whatever
// errorText the sink set. After the last block, the resampler is drained so its held-back tail
// also reaches the sink.
bool ConvertStream(WavReader& reader, int32_t mode,
                   const std::function<bool(const int16_t*, size_t, int)>& sink, std::string& errorText) {
    Layout layout;
    if (!ModeLayout(mode, layout)) {
        errorText = "Unknown conversion mode " + std::to_string(mode);
        return false;
    }
    const int inChannels = reader.Channels();
    // With mode 4 and a stereo source, outChannels is 1 and mixChannels below is 1. With mode 3
    // and a 6-channel source, mixChannels is also 1, and emit copies that one channel to both
    // outputs.
    const int outChannels = layout.channels ? layout.channels : inChannels;
    const int outRate = layout.rate ? layout.rate : reader.Rate();
    // Channels are brought together before the rate change, so that a mono target costs one
    // channel's work; a mono source is doubled only at the end.
    const int mixChannels = outChannels == inChannels ? inChannels : 1;

    soxr_t resampler = nullptr;
    // No resampler is created when the rates match, and blocks then go straight to emit.
    if (outRate != reader.Rate()) {
        // The resampler's defaults are what we want: interleaved 32-bit float samples in and
        // out, high quality, one thread.
        soxr_error_t error = nullptr;
        resampler = soxr_create(reader.Rate(), outRate, static_cast<unsigned>(mixChannels), &error, nullptr,
                                nullptr, nullptr);
        if (!resampler) {
            errorText = std::string("Cannot change the sample rate: ") + (error ? error : "");
            return false;
        }
    }
    // Deletes the resampler on every return, including the error returns inside the lambdas and
    // the read loop.
    struct Closer {
        soxr_t s;
        ~Closer() {
            if (s) soxr_delete(s);
        }
    } closer{resampler};

    // For example, going from 22050 to 44100 Hz gives a ratio of 2.0.
    const double ratio = static_cast<double>(outRate) / reader.Rate();
    std::vector<float> in(kBlockFrames * static_cast<size_t>(inChannels));
    std::vector<float> mixed(mixChannels == inChannels ? 0 : kBlockFrames);
    // Holds one block's output at the ratio plus 64 frames of slack: 22050 to 44100 gives
    // ceil(16384 x 2) + 64 = 32832 frames per channel. Output that does not fit stays inside the
    // resampler and comes out on a later call or in the final drain.
    std::vector<float> resampled(resampler ? static_cast<size_t>(std::ceil(kBlockFrames * ratio) + 64) *
                                                 static_cast<size_t>(mixChannels)
                                           : 0);
    std::vector<int16_t> out;

    // Converts frames of mixChannels samples to 16 bits. When mixChannels equals outChannels, each
    // float becomes one output sample; otherwise each mono sample is copied to every output
    // channel. out is reused across calls.
    auto emit = [&](const float* samples, size_t frames) {
        out.resize(frames * static_cast<size_t>(outChannels));
        if (mixChannels == outChannels) {
            for (size_t i = 0; i < out.size(); ++i) out[i] = ToShort(samples[i]);
        } else {
            for (size_t f = 0; f < frames; ++f) {
                const int16_t s = ToShort(samples[f]);
                for (int c = 0; c < outChannels; ++c) out[f * static_cast<size_t>(outChannels) + c] = s;
            }
        }
        return sink(out.data(), frames, outChannels);
    };
    // Feeds in the frames not yet taken and emits whatever soxr produced, repeating until the
    // input is used up. With null samples (the drain), it repeats until a call produces nothing.
    auto resample = [&](const float* samples, size_t frames) {
        // Null input drains what the resampler still holds.
        const size_t capacity = resampled.size() / static_cast<size_t>(mixChannels);
        size_t used = 0;
        do {
            size_t taken = 0, made = 0;
            const float* at = samples ? samples + used * static_cast<size_t>(mixChannels) : nullptr;
            const soxr_error_t error = soxr_process(resampler, at, samples ? frames - used : 0, &taken,
                                                    resampled.data(), capacity, &made);
            if (error) {
                errorText = std::string("Cannot change the sample rate: ") + error;
                return false;
            }
            used += taken;
            if (made > 0 && !emit(resampled.data(), made)) return false;
            // Stops when a call neither took input nor produced output, so a resampler that holds
            // everything back cannot spin this loop. During a drain, the first empty call means
            // the tail is out.
            if (made == 0 && (!samples || taken == 0)) return true;
        } while (!samples || used < frames);
        return true;
    };

    for (;;) {
        size_t got = 0;
        if (!reader.Read(in.data(), kBlockFrames, got, errorText)) return false;
        // A successful read that returns zero frames marks the end of the source.
        if (got == 0) break;
        const float* block = in.data();
        if (mixChannels != inChannels) {
            // Averages the channels instead of summing them, so a full-scale frame stays within
            // -1..1. For example, stereo 1.0 and 0.5 gives (1.0 + 0.5) x 0.5 = 0.75.
            const float scale = 1.0f / static_cast<float>(inChannels);
            for (size_t f = 0; f < got; ++f) {
                float sum = 0;
                for (int c = 0; c < inChannels; ++c) sum += in[f * static_cast<size_t>(inChannels) + c];
                mixed[f] = sum * scale;
            }
            block = mixed.data();
        }
        if (resampler ? !resample(block, got) : !emit(block, got)) return false;
    }
    // Drains the resampler after the last block; without this, the samples soxr still holds would
    // never reach the sink.
    return !resampler || resample(nullptr, 0);
}

// Opens the file only long enough to read libsndfile's frame count, then closes both the sound and
// the descriptor. It returns -1 when either open fails and, unlike WavReader, applies no format,
// rate or channel check.
int64_t WavFrameCount(std::string_view path) {
    SF_INFO info{};
    const int fd = platform::OpenToRead(path);
    if (fd < 0) return -1;
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (file) sf_close(file);
    close(fd);
    return file ? info.frames : -1;
}

// Checks the wav head first, so a file that is not wav gets that message rather than a frame-count
// one. A count of -1 passes here and is left for the reader's own open to report.
std::string WavSourceProblem(std::string_view path) {
    const std::string name = GetFileName(path);
    if (!IsWavFile(ReadWavHead(path))) return "The file '" + name + "' is not a WAV file";
    if (WavFrameCount(path) == 0) return "The file '" + name + "' holds no audio samples";
    return {};
}

// Checks the mode before opening anything, so an unknown mode touches no file.
bool WavConverter(std::string_view source, std::string_view target, int32_t mode, std::string& errorText) {
    errorText.clear();
    Layout layout;
    if (!ModeLayout(mode, layout)) {
        errorText = "Unknown conversion mode " + std::to_string(mode);
        return false;
    }
    std::unique_ptr<WavReader> reader = WavReader::OpenFile(source, errorText);
    if (!reader) return false;

    // The converted sound is written into this work folder. The target changes only through the
    // final move, so any earlier return leaves it as it was.
    platform::PrivateTempFolder work;
    if (!work.Ok()) {
        errorText = "Cannot make a work folder for the conversion";
        return false;
    }
    const std::string partial = work.Path() + "/converted.wav";
    SF_INFO info{};
    // The writer's layout mirrors ConvertStream's choice: a zero in the layout keeps the source's
    // rate or channel count.
    info.samplerate = layout.rate ? layout.rate : reader->Rate();
    info.channels = layout.channels ? layout.channels : reader->Channels();
    info.format = SF_FORMAT_WAV | layout.subtype;
    SNDFILE* out = OpenWorkSound(partial, info);
    const std::string targetName = GetFileName(target);
    if (!out) {
        errorText = "Cannot write the wav file '" + targetName + "': " + sf_strerror(nullptr);
        return false;
    }
    // The sink writes each block. On a short write it sets errorText from the writer and returns
    // false, which ConvertStream passes back as its failure. The channel-count argument goes
    // unused, because info.channels already fixed the layout.
    const bool converted = ConvertStream(
        *reader, mode,
        [&](const int16_t* samples, size_t frames, int) {
            if (sf_writef_short(out, samples, static_cast<sf_count_t>(frames)) ==
                static_cast<sf_count_t>(frames))
                return true;
            errorText = "Cannot write the wav file '" + targetName + "': " + sf_strerror(out);
            return false;
        },
        errorText);
    // The work file is closed before either result is looked at, so it is also closed when the
    // conversion failed. A failed close only counts when the stream itself succeeded, so the first
    // error is the one reported.
    const bool closed = sf_close(out) == 0;
    if (!converted) return false;
    if (!closed) {
        errorText = "Cannot write the wav file '" + targetName + "'";
        return false;
    }
    std::string moveError;
    // Only a complete, closed file is moved onto the target.
    if (!platform::MoveFileAtomic(partial, target, &moveError)) {
        errorText = "Cannot write the wav file '" + targetName + "': " + moveError;
        return false;
    }
    return true;
}

} // namespace tavrel
