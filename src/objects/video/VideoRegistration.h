#pragma once
// The video family's kinds for the object factory: the video object (class 33) and the animation
// object (34).

class CObjectFactory;

void RegisterVideoObjectClasses(CObjectFactory& factory);
