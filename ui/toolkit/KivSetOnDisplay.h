#pragma once

class KivShowOnDisplayCallback;

/** A control that reports pointer entry to a show-on-display callback. Implementations keep the
    pointer (not owned, null for none) and call it after the slider has handled mouseEnter. */
class KivSetOnDisplay
{
public:
    virtual ~KivSetOnDisplay() = default;
    virtual void setShowOnDisplayCallback (KivShowOnDisplayCallback* callback) = 0;
};
