#pragma once
// The key operations an on-canvas handle drag at a frame needs, owned by the key editor and set
// once at start-up. Without them a drag that needs a key point changes nothing (logged once).

class CBaseParameter;

class IKeyPointOps {
public:
    virtual ~IKeyPointOps() = default;
    // The index of the key at the frame (exact set) or of the first key after it; -1 when every
    // key lies before the frame.
    virtual int FindKeyPointAtFrame(int frame, int duration, const CBaseParameter* parameter,
                                    bool* exact) const = 0;
    // Sets *needed when an edit at the frame must go through a key point there (never cleared).
    virtual void NeedsKeyPointAtTime(int frame, int duration, const CBaseParameter* parameter,
                                     bool* needed) const = 0;
    // Switches a constant or linear parameter to free keys and adds a key with the value at the
    // frame unless one stands there.
    virtual void AddKeyPointIfMissing(int frame, int duration, CBaseParameter* parameter,
                                      double value) const = 0;
};

// The installed operations (null: none); the previous ones are returned.
IKeyPointOps* SetKeyPointOps(IKeyPointOps* ops);
IKeyPointOps* GetKeyPointOps();
