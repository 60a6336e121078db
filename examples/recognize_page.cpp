// Recognizes one page through the installed library and prints what the recognizer found.
#include <exception>
#include <iostream>

#include "host/Layout.h"
#include "host/PageImage.h"
#include "host/PageRecognition.h"
#include "host/PageText.h"
#include "platform/Marrow/Exception.h"

int main(int argc, char** argv) try {
    if (argc != 2) return std::cerr << "usage: recognize_page IMAGE\n", 1;
    const CPageImage page = CPageImage::Load(argv[1], 0);  // 0: the file's resolution
    SRecognitionSettings settings;
    settings.linesOnly = true;  // the lines the module finds, which need no pattern files
    const SRecognitionResult result =
        RecognizePageImage(page, FindLayout(page.Bits(), page.Resolution()), settings, {});
    std::cout << WritePlainText(result.text);
    return result.completed ? 0 : 2;
} catch (const Mrw::CException& e) {  // the recognizer's errors
    return std::cerr << "recognize_page: " << e.GetMessageText().ToUtf8() << "\n", 1;
} catch (const std::exception& e) {  // the host library's (CHostError) and the rest
    return std::cerr << "recognize_page: " << e.what() << "\n", 1;
}
