// The training image object behind "TrainingImage".
#pragma once

#include "lumen/public/TrainingImage.h"

class CTrainingImage : public ITrainingImage {
public:
    // Run words reserved per line of a bilevel image of the given width: the most runs a line
    // of that width can hold and its end marker.
    static int RunWordsPerLine(int width) { return (width + 3) / 2; }

    uint32_t GetAttributes() const override { return m_attributes.Get(); }
    // The values are not masked: bits outside the mask are set as well.
    uint32_t SetAttributes(uint32_t mask, uint32_t value) override { return m_attributes.Set(mask, value); }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void SetRLEImage(const uint32_t* rows, size_t count, int x0) override;
    void SetGrayImage(const uint8_t* bytes, int stride, int x0) override;
    void SetReferenceSize(int size) override { m_referenceSize = size; }
    void SetReferenceLength(int length) override { m_referenceLength = length; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetReferenceSize() const override { return m_referenceSize; }
    int GetReferenceLength() const override { return m_referenceLength; }
    const CRLEImage* GetRLEImage() const override { return &m_rle; }
    const CGrayImage* GetGrayImage() const override { return &m_gray; }
    Mrw::CPtr<CDibBitmap> CreateBitmap() const override;

private:
    CBinaryAttributes m_attributes;
    int m_referenceSize = 0;
    int m_referenceLength = 0;
    int m_width = 0;
    int m_height = 0;
    CRLEImage m_rle;
    CGrayImage m_gray;
};
