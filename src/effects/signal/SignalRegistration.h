#pragma once
// Registers the signal effects: the TV effects 1603 to 1606, the VirtualDub filter effect (1608)
// and the glitch effect (1609).

class CObjectFactory;

void RegisterSignalEffectClasses(CObjectFactory& factory);
