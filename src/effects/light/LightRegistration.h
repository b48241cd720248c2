#pragma once
// Registers the light and shadow effects: 1610 shadow, 1700 main light, 1701 bokeh glare, 1702
// raindrops and 1703 god rays.

class CObjectFactory;

void RegisterLightEffectClasses(CObjectFactory& factory);
