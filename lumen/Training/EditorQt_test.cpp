// The pattern editor in real Qt windows, on Qt's offscreen platform, driven with QTest input.
