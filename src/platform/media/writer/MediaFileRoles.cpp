/*
 * Joins a reader, a lazily made writer and an output profile behind one object. Command opens and
 * closes files and sets the role, and stream queries then go to the reader, the writer or the
 * profile according to that role. A request for an animation swaps the current reader, while the
 * original file reader is kept for events and later opens. The chosen container is remembered here
 * and shapes the codec lists and the result profile.
 */
#include "platform/media/writer/MediaFileRoles.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/profiles/OutputCodecs.h"
#include "platform/media/reader/Reader.h"
#include "platform/media/writer/Writer.h"

namespace media {
namespace {

constexpr std::int32_t kOperationRead = 1;
constexpr std::int32_t kOperationWrite = 2;
// Reads of still pictures composed into a video go to the animation source.
constexpr std::int32_t kOperationModeAnimation = 12;
constexpr const char* kVideoEntries = "VideoStreamInfo";
constexpr const char* kAudioEntries = "AudioStreamInfo";

class CMediaFileRoles final : public IMediaFile,
                              public IMediaWriter,
                              public IEncoderOptions,
                              public IMediaProfile {
public:
    // Both pairs start out as the same file reader. UseReaderFor may later replace the first pair,
    // but the second stays for the life of the object.
    CMediaFileRoles()
        : m_readerObject(CreateMediaFile()), m_reader(media::Query<IMediaFile>(m_readerObject)),
          m_fileReaderObject(m_readerObject), m_fileReader(m_reader) {}

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaFile);
        MEDIA_ANSWER(IMediaWriter);
        MEDIA_ANSWER(IEncoderOptions);
        MEDIA_ANSWER(IMediaProfile);
        // IUnknown is answered by this object, so that its identity does not become the reader's.
        // Other interfaces come from the reader in use now, so the answer to the same query can
        // change after an open that switches readers.
        if (iid == IID_IUnknown)
            return Object::Query(iid);
        return m_readerObject->Query(iid);
    }

    // ---- Open and close: the operation picks the role ----
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        // Close also succeeds when nothing is open: outside the write role the reader's result is
        // dropped and S_OK returned. The writer's result is passed on, as closing an output can
        // fail. The role becomes None in either case.
        if (code == kFileCommandClose) {
            Result r = S_OK;
            if (m_role == Role::Write)
                r = Writer()->Command(code, input, output);
            else
                m_reader->Command(code, input, output);
            m_role = Role::None;
            return r;
        }
        if (code != kFileCommandOpen)
            return m_role == Role::Write ? Writer()->Command(code, input, output)
                                         : m_reader->Command(code, input, output);
        auto request = media::Query<IPropertyBag>(input);
        if (!request)
            return E_INVALIDARG;
        // A request without an operation means reading. Bad requests are refused before the close
        // below, so they leave a file that is already open untouched.
        std::int32_t operation = request->GetInt(media::keys::Operation, 0, kOperationRead);
        if (operation != kOperationRead && operation != kOperationWrite)
            return E_NOTIMPL;
        // Whatever was open is closed first, while m_role still tells which side holds it. The
        // result is ignored, so a failed close does not stop the new open.
        Command(kFileCommandClose, nullptr, nullptr);
        if (operation == kOperationWrite) {
            Result r = Writer()->Command(code, input, output);
            // The role changes only after a successful open. After a failure it stays None, as set
            // by the close above, and queries fall back to the profile or the reader.
            if (SUCCEEDED(r))
                m_role = Role::Write;
            return r;
        }
        // The reader has to be chosen before the open command is sent, because m_reader may be
        // replaced here.
        Result r = UseReaderFor(*request);
        if (SUCCEEDED(r))
            r = m_reader->Command(code, input, output);
        if (SUCCEEDED(r))
            m_role = Role::Read;
        return r;
    }

    // ---- Streams: the open file's, else the profile's ----
    Result GetVideoStreamCount(std::int32_t* count) override {
        if (m_role == Role::Write)
            return Writer()->GetVideoStreamCount(count);
        // Without a profile an object with no open file still asks the reader, and does not answer
        // 0 itself.
        if (m_role == Role::None && m_profile)
            return SetOut(count, ProfileCount(kVideoEntries));
        return m_reader->GetVideoStreamCount(count);
    }
    Result GetAudioStreamCount(std::int32_t* count) override {
        if (m_role == Role::Write)
            return Writer()->GetAudioStreamCount(count);
        if (m_role == Role::None && m_profile)
            return SetOut(count, ProfileCount(kAudioEntries));
        return m_reader->GetAudioStreamCount(count);
    }
    Result SelectVideoStream(std::int32_t index) override {
        if (m_role == Role::Read)
            return m_reader->SelectVideoStream(index);
        // In the write role too, the selection applies to the profile's streams and not to the
        // writer.
        return SelectProfileStream(kVideoEntries, index, m_profileVideo);
    }
    Result SelectAudioStream(std::int32_t index) override {
        if (m_role == Role::Read)
            return m_reader->SelectAudioStream(index);
        return SelectProfileStream(kAudioEntries, index, m_profileAudio);
    }
    Result GetVideoFormat(std::int32_t stream, Ref<Object>& format) override {
        if (m_role == Role::Read)
            return m_reader->GetVideoFormat(stream, format);
        // A negative stream means the one last selected, which is 0 after a new profile is set. In
        // the read role the number goes to the reader unchanged.
        return ProfileFormat(kVideoEntries, stream < 0 ? m_profileVideo : stream, format);
    }
    Result GetAudioFormat(std::int32_t stream, Ref<Object>& format) override {
        if (m_role == Role::Read)
            return m_reader->GetAudioFormat(stream, format);
        return ProfileFormat(kAudioEntries, stream < 0 ? m_profileAudio : stream, format);
    }
    // In the writer role: what the file holds so far.
    Result GetVideoDuration(std::int32_t stream, double* ms) override {
        // The writer's form takes no stream, so the stream argument has no effect in the write
        // role.
        if (m_role == Role::Write)
            return Writer()->GetVideoDuration(ms);
        return m_reader->GetVideoDuration(stream, ms);
    }
    Result GetAudioDuration(std::int32_t stream, double* ms) override {
        if (m_role == Role::Write)
            return Writer()->GetAudioDuration(ms);
        return m_reader->GetAudioDuration(stream, ms);
    }

    // The profile of the writer and of the profile role (null clears it).
    Result SetProfile(Object* document) override {
        // A document that is not a property bag is told apart from null: the first is an error,
        // the second clears the profile.
        auto doc = media::Query<IPropertyBag>(document);
        if (document && !doc)
            return E_NOINTERFACE;
        // The profile cannot change while an output file is open.
        if (m_role == Role::Write)
            return E_FAIL;
        if (doc) {
            // The writer must accept the document before m_profile changes, so a refusal leaves
            // the old profile and its stream selections in place.
            Result r = Writer()->SetProfile(document);
            if (FAILED(r))
                return r;
        }
        m_profile = doc;
        // The old selections could lie outside the new profile's streams, so both go back to the
        // first one.
        m_profileVideo = m_profileAudio = 0;
        return S_OK;
    }

    // ---- Reader operations ----
    Result GetFileType(std::int32_t* type) override { return m_reader->GetFileType(type); }
    Result GetTags(Ref<Object>& tags) override { return m_reader->GetTags(tags); }
    Result GetVideoDecoder(std::int32_t reserved, std::int32_t index,
                           Ref<Object>& decoder) override {
        return m_reader->GetVideoDecoder(reserved, index, decoder);
    }
    Result ReleaseResources(std::int32_t stream, std::uint32_t mask) override {
        return m_reader->ReleaseResources(stream, mask);
    }
    Result GetCapability(std::int32_t stream, std::int32_t capability,
                         std::int16_t* flag) override {
        return m_reader->GetCapability(stream, capability, flag);
    }
    Result Seek(std::int32_t stream, std::int32_t mode, double ms) override {
        return m_reader->Seek(stream, mode, ms);
    }
    Result ReadFrame(std::int32_t stream, std::int32_t reserved, Ref<Object>& frame) override {
        return m_reader->ReadFrame(stream, reserved, frame);
    }
    Result PutProperty(std::string_view key, const Value& value) override {
        return m_reader->PutProperty(key, value);
    }
    Result GetProperty(std::string_view key, Value& value) override {
        return m_reader->GetProperty(key, value);
    }
    Result GetDataStreamCount(std::int32_t* count) override {
        return m_reader->GetDataStreamCount(count);
    }
    Result GetDataFormat(std::int32_t index, Ref<Object>& format) override {
        return m_reader->GetDataFormat(index, format);
    }
    Result GetDataDecoder(std::int32_t index, Ref<Object>& decoder) override {
        return m_reader->GetDataDecoder(index, decoder);
    }
    // Events are the file reader's whichever reader is open.
    Result Advise(const GUID& iid, IEventSink* sink, std::uint32_t* cookie) override {
        return m_fileReader->Advise(iid, sink, cookie);
    }
    // The cookie came from the file reader, so it has to go back there even if an animation source
    // has since taken over m_reader.
    Result Unadvise(std::uint32_t cookie) override { return m_fileReader->Unadvise(cookie); }
    Result Raise(std::int32_t dispatchId, std::span<Value> args,
                 std::span<const bool> byRef) override {
        return m_fileReader->Raise(dispatchId, args, byRef);
    }

    // ---- Writer operations ----
    Result SetContainer(std::int32_t id) override {
        // Remembered only once the writer has accepted it, so the codec lists and the result
        // profile never describe a container that the writer refused.
        Result r = Writer()->SetContainer(id);
        if (SUCCEEDED(r))
            m_container = id;
        return r;
    }
    Result SetExtra(Object* extra) override { return Writer()->SetExtra(extra); }
    Result SetTags(Object* tags) override { return Writer()->SetTags(tags); }
    Result SetEncodeChoices(const EncodeChoices& choices) override {
        return Writer()->SetEncodeChoices(choices);
    }
    Result SetCloseProgress(std::function<void(std::int32_t percent)> report) override {
        return Writer()->SetCloseProgress(std::move(report));
    }
    // Even this query makes the writer if there is none yet, which is why the writer's members are
    // mutable.
    bool IsOpen() const override { return Writer()->IsOpen(); }
    Result WriteVideoFrame(std::int32_t stream, Object* frame) override {
        return Writer()->WriteVideoFrame(stream, frame);
    }
    Result WriteAudio(std::int32_t stream, Object* sample) override {
        return Writer()->WriteAudio(stream, sample);
    }
    Result GetVideoPosition(double* ms) override { return Writer()->GetVideoPosition(ms); }
    Result GetAudioPosition(double* ms) override { return Writer()->GetAudioPosition(ms); }
    Result GetWrittenSize(WrittenSize* size) override { return Writer()->GetWrittenSize(size); }
    // These overloads without a stream belong to the writer interface and go to the writer in any
    // role, unlike the two above that take a stream.
    Result GetVideoDuration(double* ms) override { return Writer()->GetVideoDuration(ms); }
    Result GetAudioDuration(double* ms) override { return Writer()->GetAudioDuration(ms); }
    Result GetPassCount(Object* videoFormat, std::int32_t* count) override {
        return Options()->GetPassCount(videoFormat, count);
    }
    Result SetPass(std::int32_t index, std::int32_t count, std::string_view statsFile) override {
        return Options()->SetPass(index, count, statsFile);
    }

    // ---- Profile role ----
    Result GetContainerType(bool stereoOnly, Object* document, std::int32_t* code) override {
        if (!code)
            return E_POINTER;
        // Kept for GetResultProfile, which limits audio to stereo when it is set. A call with a
        // null code returns before this and leaves the old setting.
        m_stereoOnly = stereoOnly;
        std::int32_t stored = 0;
        // A positive type stored in the document wins. If it is missing, 0 or negative, the
        // container last set here is returned, which is 0 when none was set.
        if (auto doc = media::Query<IPropertyBag>(document))
            stored = doc->GetInt(media::keys::ContainerType, 0, 0);
        *code = stored > 0 ? stored : m_container;
        return S_OK;
    }
    Result SetContainerType(std::int32_t code) override { return SetContainer(code); }
    Result GetResultProfile(Ref<Object>& document) override {
        // The output is cleared first, so a caller sees null both on failure and on S_FALSE, the
        // answer when there is no profile.
        document.Reset();
        if (!m_profile)
            return S_FALSE;
        auto result = CreatePropertyBag();
        Result r = result->CopyFrom(*m_profile);
        if (FAILED(r))
            return r;
        // A container set on this object overrides the one stored in the profile; with 0 the
        // profile's own value stays.
        if (m_container > 0)
            result->PutInt(media::keys::ContainerType, 0, m_container);
        // The copy holds the same format objects: the result gets its own.
        for (const char* key : {kVideoEntries, kAudioEntries})
            for (int i = 0; i < result->GetCount(key); ++i) {
                Ref<IPropertyBag> entry;
                Value v;
                // Entries without a format are left as they are and do not fail the whole result.
                if (FAILED(result->GetChild(key, i, 0, entry)) ||
                    FAILED(entry->Get(media::keys::AVFormat, 0, v)))
                    continue;
                Ref<Object> copy = CloneFormat(v.AsObject().Get());
                if (!copy)
                    continue;
                if (auto audio = media::Query<IAudioFormat>(copy)) {
                    AudioFormatInfo info = audio->GetInfo();
                    // For example, 6 channels become 2 with mask 0x3, which has one bit for each
                    // remaining channel. Mono and stereo formats are not changed. The change is
                    // made on the clone, so m_profile keeps its 6 channels.
                    if (m_stereoOnly && info.channels > 2) {
                        info.channels = 2;
                        info.channelMask = 0x3;
                        audio->SetInfo(info);
                    }
                }
                entry->Put(media::keys::AVFormat, 0, Value(copy));
            }
        document = Ref<Object>(result.Get());
        return S_OK;
    }

    Result GetVideoCodecCount(std::int32_t* count) override {
        // The lists depend on m_container, so codec indices are only meaningful until the
        // container is set again.
        return SetOut(count, OutputVideoCodecCount(m_container));
    }
    Result GetAudioCodecCount(std::int32_t* count) override {
        return SetOut(count, OutputAudioCodecCount(m_container));
    }
    Result GetAudioFormatCount(std::int32_t codec, std::int32_t* count) override {
        // Checked against the codec count of the same container before the format table is asked;
        // a bad codec reports 0 formats along with the error.
        if (codec < 0 || codec >= OutputAudioCodecCount(m_container))
            return SetOut(count, 0, E_INVALIDARG);
        return SetOut(count, OutputAudioFormatCount(m_container, codec));
    }
    Result GetVideoCodec(std::int32_t codec, std::int32_t, Ref<Object>& format) override {
        // No range check is made here: a null format from the maker is what signals a bad index.
        format = MakeOutputVideoCodec(m_container, codec);
        return format ? S_OK : E_INVALIDARG;
    }
    Result GetAudioCodecFormat(std::int32_t codec, std::int32_t index,
                               Ref<Object>& format) override {
        format = MakeOutputAudioFormat(m_container, codec, index);
        return format ? S_OK : E_INVALIDARG;
    }

private:
    enum class Role { None, Read, Write };

    // The file reader, or the animation source for "OperationMode" 12.
    Result UseReaderFor(const IPropertyBag& request) {
        const bool animation =
            request.GetInt(media::keys::OperationMode, 0, 1) == kOperationModeAnimation;
        // Starts from the file reader, so an ordinary open after an animation goes back to it.
        // Each animation open makes a fresh source.
        Ref<Object> reader = m_fileReaderObject;
        if (animation) {
            Result r = CreateClass(CLSID_AnimationSource, reader);
            if (FAILED(r))
                return r;
        }
        auto file = media::Query<IMediaFile>(reader);
        if (!file)
            return E_NOINTERFACE;
        // Both members change together, and only after creation and the interface query have
        // succeeded. A failure above therefore leaves the previous reader in use.
        m_readerObject = reader;
        m_reader = file;
        return S_OK;
    }

    // The answer of 0 without a profile makes the range checks of the callers below refuse every
    // index.
    std::int32_t ProfileCount(const char* key) const {
        return m_profile ? m_profile->GetCount(key) : 0;
    }
    Result SelectProfileStream(const char* key, std::int32_t index, std::int32_t& current) {
        if (index < 0 || index >= ProfileCount(key))
            return E_INVALIDARG;
        current = index;
        return S_OK;
    }
    Result ProfileFormat(const char* key, std::int32_t index, Ref<Object>& format) {
        // Cleared first, so a failed lookup leaves null and not an older format. The conditions
        // below depend on their order: the profile is checked before it is used, and entry is
        // filled before it is read.
        format.Reset();
        Ref<IPropertyBag> entry;
        Value v;
        if (!m_profile || index < 0 || index >= ProfileCount(key) ||
            FAILED(m_profile->GetChild(key, index, 0, entry)) ||
            FAILED(entry->Get(media::keys::AVFormat, 0, v)) || !v.AsObject())
            return E_INVALIDARG;
        format = v.AsObject();
        return S_OK;
    }

    // Members are initialised in the order of declaration, and each of these four is built from an
    // earlier one, so their order must be kept.
    Ref<Object> m_readerObject;
    Ref<IMediaFile> m_reader;
    Ref<Object> m_fileReaderObject;
    Ref<IMediaFile> m_fileReader;
    // The writer is made on its first use: most media files are only ever read, and a project
    // opens one for each of its clips.
    IMediaWriter* Writer() const {
        // Threads that arrive together wait for one creation. The options interface is queried in
        // the same step, so both references are set once this returns.
        std::call_once(m_writerMade, [this] {
            m_writer = CreateMediaWriter();
            m_options = media::Query<IEncoderOptions>(m_writer);
        });
        return m_writer.Get();
    }
    IEncoderOptions* Options() const {
        // Called for its effect: m_options is empty until the writer has been made.
        Writer();
        return m_options.Get();
    }

    mutable std::once_flag m_writerMade;
    mutable Ref<IMediaWriter> m_writer;
    mutable Ref<IEncoderOptions> m_options;
    Role m_role = Role::None;
    Ref<IPropertyBag> m_profile;
    std::int32_t m_container = 0;
    std::int32_t m_profileVideo = 0;
    std::int32_t m_profileAudio = 0;
    bool m_stereoOnly = false;
};

} // namespace

Ref<Object> CreateMediaFileRoles() {
    return Ref<Object>::Adopt(static_cast<IMediaFile*>(new CMediaFileRoles()));
}

} // namespace media
