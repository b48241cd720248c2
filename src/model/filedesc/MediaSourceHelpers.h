#pragma once
// What the media objects share when they open a source and build its joiner: a new properties
// document, the output profile of the destination side cleared, and an audio stream's format
// recorded for the joiner.

#include "model/filedesc/FileDesc.h"
#include "platform/media/core/PropertyBag.h"

// A new properties document, or null with the failure logged as the caller's.
media::Ref<media::IPropertyBag> CreateMediaDocument(const char* caller);
// The descriptor's output profile cleared: its source plays in its own format.
void ClearOutputProfile(CFileDesc& fileDesc);
// Records one audio stream's format under "AudioStreamInfo" of a stream-information document.
void AddAudioStreamInfo(media::IPropertyBag& document, media::Object* format);
