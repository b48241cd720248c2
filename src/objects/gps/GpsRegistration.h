#pragma once
// The GPS path object (class 42) for the object factory.

class CObjectFactory;

void RegisterGpsObjectClasses(CObjectFactory& factory);
