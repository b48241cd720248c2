#pragma once
// The text family's kinds for the object factory: plain text (class 20), callouts (21), rich
// text (36), subtitles (37) and counters (38).

class CObjectFactory;

void RegisterTextObjectClasses(CObjectFactory& factory);
