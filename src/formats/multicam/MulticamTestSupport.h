#pragma once
// A video resource whose facts the multicam tests set directly. Never part of the program.

#include <string>

#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"

namespace qc::multicamtest {

// A video resource with the facts the clip reads, set directly.
class CTestVideo : public CResourceVideo {
public:
    CTestVideo(const std::shared_ptr<CResourceLibrary>& library, int id, double durationMs)
        : CResourceVideo(library) {
        m_nObjectID = m_nStoredObjectID = id;
        m_dSrcDuration = durationMs;
        m_strMD5 = std::string(32, char('a' + id % 6));
        m_strFileName = "cam" + std::to_string(id) + ".mp4";
        m_strCachedFile = "/media/take" + std::to_string(id) + ".mov";
        m_Audio.Channels = 2;
    }
    void SetTimeCode(const std::string& code, double rate) {
        m_MediaInfoHolder.Info.TimeCode = code;
        m_dSrcFramerate = rate;
    }
    void SetAngle(const std::string& angle) { m_MediaInfoHolder.Info.Angle = angle; }
    void SetChannels(int channels) { m_Audio.Channels = channels; }
};
using TestVideoRef = MyMem::TRefPtr<CTestVideo>;

// A test video of that id and duration, added to the library.
inline TestVideoRef AddTestVideo(const std::shared_ptr<CResourceLibrary>& library, int id,
                                 double durationMs) {
    auto video = TestVideoRef::Adopt(new CTestVideo(library, id, durationMs));
    library->AddResource(ResourceObjectRef(video.Get()), false);
    video->m_nObjectID = video->m_nStoredObjectID = id;
    return video;
}

} // namespace qc::multicamtest
