#pragma once
// Hands pointer events on its object to handlers set from outside (the seek bar's press and
// release, a thumbnail's drag).

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/widgets/PointerEvents.h"

class EventTrigger : public Component, public IPointerDownHandler, public IPointerUpHandler, public IDragHandler {
public:
    Event<const PointerEventData&> onPointerDown;
    Event<const PointerEventData&> onPointerUp;
    Event<const PointerEventData&> onBeginDrag;
    Event<const PointerEventData&> onDrag;
    Event<const PointerEventData&> onEndDrag;

    void OnPointerDown(const PointerEventData& event) override { onPointerDown.Raise(event); }
    void OnPointerUp(const PointerEventData& event) override { onPointerUp.Raise(event); }
    void OnBeginDrag(const PointerEventData& event) override { onBeginDrag.Raise(event); }
    void OnDrag(const PointerEventData& event) override { onDrag.Raise(event); }
    void OnEndDrag(const PointerEventData& event) override { onEndDrag.Raise(event); }
};
