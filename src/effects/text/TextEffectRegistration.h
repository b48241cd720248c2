#pragma once
// Registers the text effects: 4000 recolouring, 4001 shift position, 4002 glyph transforms and
// 4003 scrolling.

class CObjectFactory;

void RegisterTextEffectClasses(CObjectFactory& factory);
