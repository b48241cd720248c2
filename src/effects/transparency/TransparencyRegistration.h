#pragma once
// Registers the transparency effects: 1400 fade in, 1401 fade out, 1402 transparency, 1403 and
// 1405 the background removers, 1404 the transparent border, 1406 make opaque, 1407 make
// transparent and 1408 clipping.

class CObjectFactory;

void RegisterTransparencyEffectClasses(CObjectFactory& factory);
