#pragma once
// Registers the geometric effects: 1300 flip, 1301 perspective, 1302 skew, 1303 shift, 1304
// rotate, 1305 resample, 1306 zoom, 1307 mirror, 1308 360° video, 1309 3D video, 1310 crop, 1311
// distort and 1312 lens distortion.

class CObjectFactory;

void RegisterGeometryEffectClasses(CObjectFactory& factory);
