// Controls of the main bar: BarButton (the File, Edit and Help menu buttons),
// SizeGrip (the resize grip in the bottom-right corner) and ImgLinkButton
// (the product logo, animated while the pointer is over it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/controls/BaseButton.h"

namespace ui {

// White base, the icon at (10, (h - 16) / 2) and the label after it; shows
// pressed while its menu is open (the menu forces that state).
class BarButton : public BaseButton {
    Q_OBJECT
public:
    using BaseButton::BaseButton;
    std::string label;
    void Paint(SImage& si, int w, int h) override;
};

// The grip posts 1027 while dragged like every BaseButton; the main window
// moves its bottom-right corner with it.
class SizeGrip : public BaseButton {
    Q_OBJECT
public:
    explicit SizeGrip(QWidget* parent = nullptr);
    void Paint(SImage& si, int w, int h) override;
};

// A picture over the part of the bar's background behind it. While hovered a
// second, colour-shifted copy is shown and rebuilt every 10 ms tick, so the
// logo pulses; leaving shows the plain picture and resets the clock.
class ImgLinkButton : public BaseButton {
    Q_OBJECT
public:
    static constexpr int kAnimTimer = 10;

    explicit ImgLinkButton(QWidget* parent = nullptr);

    // The resource picture, and its first colour-shifted copy.
    [[nodiscard]] bool LoadPicture(const std::string& name);
    // Same from a picture at hand (tests, pictures not in the store).
    [[nodiscard]] bool SetPicture(const SImage& picture);
    // The owner's bar background; the button shows the part behind itself.
    void SetBackground(const SImage* bgi) { bgi_ = bgi; }
    // Milliseconds for the animation; a steady clock unless replaced.
    std::function<int64_t()> clock;

    const SImage& Plain() const { return img1; }
    const SImage& Shifted() const { return img2; }
    bool AnimationStarted() const { return started_; }

    void Paint(SImage& si, int w, int h) override;
    void Tick(int id) override;

private:
    SImage img1;
    SImage img2;
    const SImage* bgi_ = nullptr;
    bool started_ = false;   // the animation clock holds a start time
    int64_t start_ = 0;
};

}  // namespace ui
