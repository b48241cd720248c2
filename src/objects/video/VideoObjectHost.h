#pragma once
// A scene of its own for video objects outside a project: one container that is its own scene and
// project (frame rate, size, current frame, container mode). The developer tools and the checks
// of the video object place objects in it to map, read and draw frames without a project file.

#include <string>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayersCollection.h"

class CVideoObjectHost : public CDiagramEntityContainer,
                         public IObjectsContainer,
                         public IScene,
                         public IProject {
public:
    double FrameRate = 25;
    int Width = 320, Height = 240;
    int CurrentTime = 0;
    int ContainerMode = 0;
    bool Tracking = false;

    ~CVideoObjectHost() override {
        for (CBaseObject* o : m_Top.GetObjects())
            o->Release();
    }
    // Takes over the caller's reference.
    CBaseObject* AddTop(CBaseObject* object) {
        object->SetParentContainer(this);
        m_Top.GetObjects().push_back(object);
        return object;
    }

    // IObjectsContainer
    IScene* GetScene() const override { return const_cast<CVideoObjectHost*>(this); }
    CLayersCollection* GetLayersCollection() override { return &m_Top; }
    int GetCurrentTime() const override { return CurrentTime; }
    CBaseObject* GetActiveObject() const override { return nullptr; }
    bool IsTrackingMode() const override { return Tracking; }
    int GetContainerMode() const override { return ContainerMode; }
    CBaseObject* FindObjectByID(int id) override {
        for (CBaseObject* o : m_Top.GetObjects())
            if (o->IsObjectId(id))
                return o;
        return nullptr;
    }
    CBaseObject* GetObjectByID(int id) override { return FindObjectByID(id); }
    CLayerObject* GetLayerOfObject(const CBaseObject*) override { return nullptr; }
    std::string MakeUniqueObjectName(const std::string& title, const std::string&,
                                     const std::string& typeText, const CBaseObject*) override {
        return title.empty() ? typeText : title;
    }
    // IScene
    IProject* GetProject() const override { return const_cast<CVideoObjectHost*>(this); }
    int GetDuration() const override { return 0; }
    // IProject
    int GetNextObjectID() override { return ++m_NextId; }
    double GetFrameRate() const override { return FrameRate; }
    int GetWidth() const override { return Width; }
    int GetHeight() const override { return Height; }

private:
    CLayersCollection m_Top;
    int m_NextId = 0;
};
