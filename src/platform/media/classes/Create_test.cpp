/*
 * Checks creation by class id: the built-in classes, their interfaces, and how the registry can
 * replace or remove them. The later tests leave the player and media file classes removed, and the
 * first one creates both, so it has to run before them.
 */
#include "platform/media/classes/Create.h"

#include <gtest/gtest.h>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/core/Sequence.h"

namespace media {
namespace {

TEST(MediaCreateTest, BuiltClassesUnknownClassesAndMissingInterfaces) {
    Ref<IPropertyBag> bag;
    EXPECT_EQ(create(CLSID_PropertyDocument, bag), S_OK);
    EXPECT_TRUE(bag);
    Ref<IMediaFile> file;
    EXPECT_EQ(create(CLSID_MediaFile, file), S_OK);
    Ref<IFrameConverter> converter;
    EXPECT_EQ(create(CLSID_FrameConverter, converter), S_OK);
    Ref<IVideoFormat> format;
    EXPECT_EQ(create(CLSID_VideoFormat, format), S_OK);
    Ref<ISequence> sequence;
    EXPECT_EQ(create(CLSID_Sequence, sequence), S_OK);
    Ref<IDurationControl> silence;
    EXPECT_EQ(create(CLSID_SilenceSource, silence), S_OK);

    Ref<IPlayer> player;
    EXPECT_EQ(create(CLSID_Player, player), S_OK);
    Ref<IPlayerAudioOutput> devices;
    EXPECT_EQ(create(CLSID_AudioOutputDevices, devices), S_OK);
    Ref<ICapture> capture;
    EXPECT_EQ(create(CLSID_Capture, capture), S_OK);
    EXPECT_TRUE(Query<IMediaSource>(capture));

    // Classes the layer does not build: not registered, and no object.
    for (const CLSID& clsid : {GUID_NULL}) {
        // Starts with an object in it, so the check below shows that create clears the handle on
        // failure.
        Ref<Object> none = CreateVideoFormat();
        EXPECT_EQ(create(clsid, none), REGDB_E_CLASSNOTREG);
        EXPECT_FALSE(none);
    }
    // An object without the asked interface.
    Ref<IMediaFile> wrong;
    EXPECT_EQ(create(CLSID_PropertyDocument, wrong), E_NOINTERFACE);
    EXPECT_FALSE(wrong);
}

TEST(MediaCreateTest, RegisteredClassesTakePrecedenceAndCanBeRemoved) {
    int made = 0;
    // The maker refers to the local counter, so it must be gone from the registry before the test
    // ends.
    RegisterClass(CLSID_Player, [&] {
        ++made;
        return CreateAudioFormat();
    });
    Ref<IAudioFormat> audio;
    EXPECT_EQ(create(CLSID_Player, audio), S_OK);
    EXPECT_EQ(made, 1);
    // A null maker removes the class altogether; the built-in player does not come back.
    RegisterClass(CLSID_Player, nullptr);
    Ref<Object> none;
    EXPECT_EQ(create(CLSID_Player, none), REGDB_E_CLASSNOTREG);
}

TEST(MediaCreateTest, RemovingABuiltInClassUnregistersIt) {
    Ref<Object> file;
    ASSERT_EQ(create(CLSID_MediaFile, file), S_OK);
    RegisterClass(CLSID_MediaFile, nullptr);
    // The handle still holds the file made above, so a null afterwards shows it was cleared.
    EXPECT_EQ(create(CLSID_MediaFile, file), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(file);
}

} // namespace
} // namespace media
