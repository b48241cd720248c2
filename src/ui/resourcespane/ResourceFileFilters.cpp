/*
 * Supplies the filter texts for the file dialogs and uses the same texts to decide which dropped
 * files are worth importing. A text is a row of label and pattern pairs separated by bars and
 * closed by a double bar. KeepSupportedFiles searches whole texts for an extension, so adding one
 * to a dialog's list also lets such files through when a folder is dropped. The texts are handed
 * out as references to objects that live until the program ends, so callers may keep them without
 * copying.
 */
#include "ui/resourcespane/ResourceFileFilters.h"

#include <algorithm>
#include <cctype>

#include "effects/color/LutEffects.h"
#include "model/library/ResourceObject.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/scene/SceneAdding.h"

namespace qc::ui {

// Built on the first call and shared afterwards. The first pair gathers the image extensions and
// the later ones narrow them by format; an extension added to a single format should also go into
// the first pair, or the combined view will hide such files.
const std::string& ImageFilesFilter() {
    static const std::string s =
        "All Image "
        "Files|*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif;*.gif;*.png;*.ico;*.cur;*.tiff;*.tif;*."
        "tga;*.pcx;*.wbm;*.wmf;*.emf;*.jp2;*.j2k;*.jpc;*.j2c;*.pgx;*.ras;*.pnm;*.pgm;*.ppm;*.jbg;*."
        "ska;*.psd;*.svg;*.webp;*.heic;*.heif;*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*."
        "raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*.kdc;*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*."
        "erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*.x3f|Bitmap files (*.bmp;*.dib)|*.bmp;*.dib|Jpeg files "
        "(*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfi;*.jfif|Jpeg2000 files "
        "(*.jp2;*.j2k)|*.jp2;*.j2k|PNG files (*.png)|*.png|GIF files (*.gif)|*.gif|SVG files "
        "(*.svg)|*.svg|Web pictures (*.webp)|*.webp|HEIF files (*.heic;*.heif)|*.heic;*.heif|Icon "
        "files (*.ico;*.cur)|*.ico;*.cur|TIFF files (*.tiff;*.tif)|*.tiff;*.tif|TGA files "
        "(*.tga)|*.tga|PCX files (*.pcx)|*.pcx|WBM files (*.wbm)|*.wbm|WMF files "
        "(*.wmf;*.emf)|*.wmf;*.emf|JPC files (*.jpc;*.j2c)|*.jpc;*.j2c|PGX files "
        "(*.pgx)|*.pgx|RAS files (*.ras)|*.ras|PNM files (*.pnm;*.pgm;*.ppm)|*.pnm;*.pgm;*.ppm|JBG "
        "files (*.jbg)|*.jbg|SKA files (*.ska)|*.ska|PSD files (*.psd)|*.psd|RAW files "
        "|*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*.raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*."
        "kdc;*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*.erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*."
        "x3f|All Files (*.*)|*.*||";
    return s;
}

// This text also carries a group of video files, so a video can be picked as a source of sound. As
// a result .avi and .mkv are found here as well as in the video text, and code that sorts files by
// extension must ask the video text first.
const std::string& AudioFilesFilter() {
    static const std::string s =
        "All Audio "
        "Files|*.mp3;*.mp2;*.m2a;*.wma;*.asf;*.m4a;*.mp4;*.aac;*.wav;*.flac;*.ogg;*.aif;*.aiff;*."
        "afc;*.aifc;*.amr;*.mpc;*.rm;*.ra;*.voc;*.wv;*.oma;*.weba;*.mxf|All Video "
        "Files|*.avi;*.divx;*.xvid;*.div;*.ifo;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*.dat;*.wmv;*."
        "asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*.3gpp;*.3gp;*."
        "3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*.mts;*.m2ts;*."
        "m2t;*.mod;*.tod;*.ts;*.tp;*.webm;*.braw;*.mxf|MPEG Audio "
        "(*.mp3;*.mp2;*.m2a)|*.mp3;*.mp2;*.m2a|QuickTime Audio "
        "(*.m4a;*.aac;*.mp4)|*.m4a;*.aac;*.mp4|Window Media Audio (*.wma;*.asf)|*.wma;*.asf|Free "
        "Lossless Audio Codec (*.flac)|*.flac|WAV Audio (*.wav)|*.wav|Ogg Vorbis "
        "(*.ogg)|*.ogg|WebA Audio (*.weba)|*.weba|Audio IFF "
        "(*.aif;*.aiff;*.afc;*.aifc)|*.aif;*.aiff;*.afc;*.aifc|3gpp Audio (*.amr)|*.amr|Musepack "
        "(*.mpc)|*.mpc|Real Media (*.rm;*.ra)|*.rm;*.ra|Creative Voice (*.voc)|*.voc|WavPack "
        "(*.wv)|*.wv|Sony OpenMG (*.oma)|*.oma|MXF Files (*.mxf)|*.mxf|All Files (*.*)|*.*||";
    return s;
}

// .gif is listed here and in the image text. ImportDroppedFile asks this text first, so a dropped
// GIF is tried as a video before it is tried as an image.
const std::string& VideoFilesFilter() {
    static const std::string s =
        "All Video "
        "Files|*.avi;*.divx;*.xvid;*.div;*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v;*."
        "dat;*.wmv;*.asf;*.dvr-ms;*.ms-dvr;*.rv;*.rm;*.rmvb;*.ram;*.mov;*.qt;*.m4v;*.mp4;*.3gp2;*."
        "3gpp;*.3gp;*.3g2;*.gvi;*.mkv;*.flv;*.f4v;*.f4p;*.ogg;*.ogm;*.ogv;*.amv;*.mtv;*.swf;*.dv;*."
        "gif;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp;*.264;*.webm;*.braw;*.mxf|QuickTime Video "
        "(*.mov;*.qt;*.m4v;*.mp4)|*.mov;*.qt;*.m4v;*.mp4|Matroska Video (*.mkv)|*.mkv|AVI Video "
        "(*.avi;*.divx;*.xvid;*.div)|*.avi;*.divx;*.xvid;*.div|MTS Files "
        "(*.mts;*.m2ts;*.m2t)|*.mts;*.m2ts;*.m2t|Camcorders Files "
        "(*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod)|*.ifo;*.vob;*.vro;*.mpg;*."
        "mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod|HDTV Files "
        "(*.mpg;*.mpeg;*.mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp)|*.ifo;*.vob;*.vro;*.mpg;*.mpeg;*."
        "mts;*.m2ts;*.m2t;*.mod;*.tod;*.ts;*.tp|MXF Files (*.mxf)|*.mxf|DVD Video "
        "(*.ifo)|*.ifo|MPEG Video "
        "(*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v)|*.mpg;*.mpeg;*.mp2;*.mpe;*.mvv;*.m2v|VOB Video "
        "(*.vob;*.vro)|*.vob;*.vro|CD Video (*.dat)|*.dat|WebM Video (*.webm)|*.webm|Blackmagic "
        "RAW Video (*.braw)|*.braw|Windows Media Video "
        "(*.wmv;*.asf;*.dvr-ms)|*.wmv;*.asf;*.dvr-ms;*.ms-dvr|Real Media Video "
        "(*.rv;*.rm;*.rmvb;*.ram)|*.rv;*.rm;*.rmvb;*.ram|Mobile Video "
        "(*.3gp2;*.3gpp;*.3gp;*.3g2)|*.3gp2;*.3gpp;*.3gp;*.3g2|Google Video (*.gvi)|*.gvi|FLV "
        "Video (*.flv;*.f4v;*.f4p)|*.flv;*.f4v;*.f4p|OGM Files "
        "(*.ogg;*.ogm;*.ogv)|*.ogg;*.ogm;*.ogv|AMV Video (*.amv)|*.amv|MTV Video "
        "(*.mtv)|*.mtv|SWF Video (*.swf)|*.swf|DV Files (*.dv)|*.dv|GIF files "
        "(*.gif)|*.gif|Raw Video (*.m2v;*.mvv;*.264)|*.m2v;*.mvv;*.264|All Files (*.*)|*.*||";
    return s;
}

const std::string& LUTFilesFilter() {
    // The text comes from the constant of the LUT effects, so a change there reaches the import
    // dialog and the sorting of dropped files together.
    static const std::string s = effects::color::kLutFileFilter;
    return s;
}

const std::string& GPXFilesFilter() {
    return GpxFilterText();
}

const std::string& MoveMapProjectFilesFilter() {
    // The second pair lets the user pick a project file that has another extension; the save
    // filter below leaves that choice out.
    static const std::string s =
        "Movement map project file (*.mproj)|*.mproj|Any files (*.*) |*.*||";
    return s;
}

const std::string& MoveMapProjectSaveFilter() {
    static const std::string s = "Movement map project file (*.mproj)|*.mproj||";
    return s;
}

const std::string& ImportFilterOfKind(int kind) {
    // The result is a reference, so the empty answer needs an object that outlives the call.
    // Movement maps get this answer too, as their project filters are separate functions.
    static const std::string none;
    switch (kind) {
    case kResourceImage:
        return ImageFilesFilter();
    case kResourceAudio:
        return AudioFilesFilter();
    case kResourceVideo:
        return VideoFilesFilter();
    case kResourceLUT:
        return LUTFilesFilter();
    case kResourceTelemetry:
        return GPXFilesFilter();
    default:
        return none;
    }
}

// Nothing is erased here: the rejected paths stay in the range behind the returned iterator, and
// the caller has to cut them off. stable_partition keeps the order inside both groups.
std::vector<std::string>::iterator KeepSupportedFiles(std::vector<std::string>::iterator first,
                                                      std::vector<std::string>::iterator last) {
    return std::stable_partition(first, last, [](const std::string& path) {
        std::string ext = GetFileExtension(path);
        // Only the copied extension is lowered, so CLIP.MP4 is looked up as .mp4 and the path
        // keeps its spelling. The unsigned char parameter matters because tolower is undefined for
        // negative values, which bytes of non-ASCII names can be.
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // A lone dot occurs in all of these texts, so the plain search would accept it.
        if (ext == "." || ext == "..")
            return false;
        // The order of the texts doesn't affect the result, since one hit is enough. Which kind
        // the file becomes is settled later, when it is imported.
        for (const std::string* filter :
             {&VideoFilesFilter(), &AudioFilesFilter(), &ImageFilesFilter(), &LUTFilesFilter(),
              &GPXFilesFilter()})
            if (ExtensionListed(ext, *filter))
                return true;
        return false;
    });
}

} // namespace qc::ui
