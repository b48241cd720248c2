#pragma once
// Registers the stylised effects: 1313 background blur, 1508 paper burn, 1509 flow transform,
// 1511 paint brush and 1614 matrix.

class CObjectFactory;

void RegisterStylizedEffectClasses(CObjectFactory& factory);
