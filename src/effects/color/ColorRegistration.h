#pragma once
// Registers the colour effects: tint, the tone and pixel effects, the two LUT effects and
// the grading effects.

class CObjectFactory;

void RegisterColorEffectClasses(CObjectFactory& factory);
