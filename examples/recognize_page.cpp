// Recognizes one page through the installed library and prints what the recognizer found.
#include <exception>
#include <iostream>
#include <string>

#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "platform/Marrow/Exception.h"
#include "platform/Marrow/UnicodeString.h"

int main(int argc, char** argv) try {
    const bool words = argc == 3 && std::string(argv[2]) == "--words";
    if (argc != 2 && !words) return std::cerr << "usage: recognize_page IMAGE [--words]\n", 1;
    const CPageImage page = CPageImage::Load(argv[1], 0);  // 0: the file's resolution
    SRecognitionSettings settings;
    // Without --words, the lines the module finds, which need no pattern files.
    settings.linesOnly = !words;
    const SRecognitionResult result =
        RecognizePageImage(page, FindLayout(page.Bits(), page.Resolution()), settings, {});
    if (!words) std::cout << WritePlainText(result.text);
    // With --words, every word with its confidence (0 to 100), its box and its first
    // character's readings.
    for (const STextBlock& block : result.text.blocks)
        for (const STextLine& line : block.lines)
            for (const STextWord& word : line.words) {
                if (!words) break;
                std::cout << WordConfidence(word) << " " << Mrw::CUnicodeString(word.text).ToUtf8() << " "
                          << word.box.left << "," << word.box.top << "," << word.box.right << "," << word.box.bottom;
                for (const STextAlternative& a : word.variants.at(0).characters.at(0).alternatives)
                    std::cout << " " << Mrw::CUnicodeString(a.text).ToUtf8() << "=" << a.weight;
                std::cout << "\n";
            }
    return result.completed ? 0 : 2;
} catch (const Mrw::CException& e) {  // the recognizer's errors
    return std::cerr << "recognize_page: " << e.GetMessageText().ToUtf8() << "\n", 1;
} catch (const std::exception& e) {  // the host library's (CHostError) and the rest
    return std::cerr << "recognize_page: " << e.what() << "\n", 1;
}
