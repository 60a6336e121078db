// The image stick: a straight stroke found on an image object, a band of some width around
// an axis segment, with its measures, its row spans and the pixel counts over the band.
#pragma once

#include <cstdint>
#include <string>

#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "platform/Marrow/Object.h"

// A row span of the band: start inclusive, end exclusive; (32767, -1) when empty.
struct SStickSpan {
    int16_t start = 32767;
    int16_t end = -1;
    bool IsEmpty() const { return start > end; }
};

// A value type; the object is shared. Undefined exactly when the band width is -1.0: then
// every measure accessor raises the internal error. Angles and all band geometry use the
// 1/1024 sine table, never library trigonometry. The axis runs along (cos A, sin A), y down,
// and reaches L/2 on each side of the centre (X, Y).
class CImageStick {
public:
    // The undefined stick without object.
    CImageStick() = default;
    // Stores the values; a defined stick whose angle lies 90 degrees or more from reference
    // points the other way (angle + 180).
    CImageStick(double x, double y, int angle, double bandWidth, double w, double mw, double l,
                Mrw::CPtr<CRecognizerImage> object, int reference);

    bool IsUndefined() const { return m_bandWidth == -1.0; }
    // Band width -1.0, the other measures 0.0 (the angle stays); a non-empty object is
    // replaced by an empty one with its line metrics.
    void SetUndefined();

    double GetX() const { return Checked(m_x); }
    double GetY() const { return Checked(m_y); }
    int GetA() const { return Checked(m_a); }
    double GetBandWidth() const { return Checked(m_bandWidth); }
    double GetW() const { return Checked(m_w); }
    double GetMW() const { return Checked(m_mw); }
    double GetL() const { return Checked(m_l); }
    // Internal error when there is none.
    CRecognizerImage& GetObject() const;
    const Mrw::CPtr<CRecognizerImage>& GetObjectRef() const { return m_object; }

    void SetX(double x) { m_x = x; }
    void SetY(double y) { m_y = y; }
    void SetA(int a) { m_a = a; }
    void SetBandWidth(double b) { m_bandWidth = b; }
    void SetMW(double mw) { m_mw = mw; }
    void SetL(double l) { m_l = l; }
    void SetObject(Mrw::CPtr<CRecognizerImage> object) { m_object = std::move(object); }

    // Undefined sticks are equal; defined ones when L, band width, A, X and Y are.
    friend bool operator==(const CImageStick& a, const CImageStick& b);

    // The x range of row y inside the band: the strip of the band width around the axis line,
    // cut across the axis at its two ends (by vertical lines for a stick nearer horizontal,
    // by rows otherwise).
    SStickSpan GetRowSpan(int y) const;
    // Black pixels of image inside the band.
    int CountBlackInBand(const CRecognizerImage& image) const;
    // Pixels of the band.
    int CountBandArea() const;
    // W: the object's black pixels per unit of length; MW: the measured widest row; both
    // divided by the axis's step along the rows or columns. Nothing for an undefined stick;
    // internal error without object.
    void ComputeWidths();

    // "Undefined", or the angle and the measures under their labels, one decimal.
    std::string ToString() const;

private:
    template <class T>
    const T& Checked(const T& field) const {
        if (IsUndefined()) Fail();
        return field;
    }
    [[noreturn]] static void Fail();

    double m_x = 0.0;
    double m_y = 0.0;
    int32_t m_a = 0;
    double m_bandWidth = -1.0;
    double m_w = 0.0;
    double m_mw = 0.0;
    double m_l = 0.0;
    Mrw::CPtr<CRecognizerImage> m_object;
};

// Black pixels of image.
int CountObjectBlack(const CRecognizerImage& image);
