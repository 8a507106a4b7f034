// What the bitmap slider (the map control's zoom slider) computes, apart from its window and
// bitmaps: the range and position, the thumb centre's pixel along the track and back, and the
// answers to the mouse and the keys with the messages they post to the parent window.
//
// Threads: the window's thread only.
#pragma once

#include <cstdint>
#include <functional>

// Posted to the parent (wParam the control id, lParam the position): the thumb is dragged to a
// new position / the drag ended or a key moved it.
constexpr uint32_t kSliderMsgMoving = 10449;
constexpr uint32_t kSliderMsgFinal = 10450;

class CBitmapSliderModel {
public:
    using PostFn = std::function<void(uint32_t message, int controlId, int position)>;

    CBitmapSliderModel(int controlId, PostFn post) : controlId_(controlId), post_(std::move(post)) {}

    int max = 100;
    int min = 0;
    int page = 20;
    int width = 0;
    int height = 0;
    int thumbWidth = 0;
    int thumbHeight = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int marginTop = 0;
    int marginBottom = 0;
    bool vertical = false;  // the track runs from the top (min) to the bottom (max)
    bool enabled = true;

    int Pos() const { return pos_; }
    bool Dragging() const { return dragging_; }
    // Limits to max, then to min.
    void SetPos(int position);
    // The thumb centre along the track for a position.
    int PosToPixel(int position) const;
    // The position for a thumb centre along the track, truncated toward zero (not limited).
    int PixelToPos(int pixel) const;

    // Mouse at (x, y) in the control; each returns true when it was handled (enabled).
    bool OnLButtonDown(int x, int y);
    bool OnMouseMove(int x, int y);
    bool OnLButtonUp();
    // Ends a drag without a message (the slider was disabled under the mouse).
    void CancelDrag() { dragging_ = false; }
    // Virtual keys 33 to 40 (Page Up, Page Down, End, Home, Left, Up, Right, Down); false for
    // another key or when disabled.
    bool OnKeyDown(int virtualKey);

private:
    int controlId_;
    PostFn post_;
    int pos_ = 0;
    int dragOffset_ = 0;
    bool dragging_ = false;
};
