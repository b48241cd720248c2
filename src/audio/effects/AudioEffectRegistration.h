#pragma once
// Registers the audio effect classes (2001 to 2028) with the factory and lets the audio reader
// apply them to a media object's stream.

class CObjectFactory;

void RegisterAudioEffectClasses(CObjectFactory& factory);
