#pragma once
// The audio visualisations' kinds for the object factory: the spectrum object (class 39) and the
// abstraction object (40).

void RegisterAudioVisualizationClasses();
