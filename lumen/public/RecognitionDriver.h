// How the session reaches the page driver and the single-character recognizer, which live in
// later folders: they install a factory at start-up. Until one is installed the session runs
// the stand-ins below.
#pragma once

#include <cstdint>
#include <memory>

#include "lumen/public/RecognizerInterfaces.h"
#include "platform/Marrow/MemoryManager.h"

class CRecognizerSession;

// One page request as the session hands it on.
struct CPageRequest {
    const CRecognizerBlocks& blocks;
    IRecognizerProgressCallback* callback;  // may be null
    Mrw::IMemoryManager* hostManager;       // the manager the host had current
};

// One single-character request as the session hands it on.
struct CCharRequest {
    IRecognizerImageCallback* image;
    ICharacterRecognitionVariants* result;
    int32_t value1, value2, value3, value4;
    int languageCount;  // at least 1
};

class IPageRecognizer {
public:
    virtual ~IPageRecognizer() = default;
    // False when the page was not completed.
    virtual bool Run() = 0;
};

class ICharRecognizer {
public:
    virtual ~ICharRecognizer() = default;
    virtual void Run() = 0;
    virtual const Mrw::CArray<CCharacterVariant>& GetVariants() const = 0;
};

// Made by the page folder. Objects are created with the session's memory current and
// destroyed before the call returns.
class IRecognitionDriverFactory {
public:
    virtual ~IRecognitionDriverFactory() = default;
    virtual std::unique_ptr<IPageRecognizer> CreatePageRecognizer(CRecognizerSession& session,
                                                                  const CPageRequest& request) = 0;
    virtual std::unique_ptr<ICharRecognizer> CreateCharRecognizer(CRecognizerSession& session,
                                                                  const CCharRequest& request) = 0;
};

// Installs the factory (null: the stand-ins). Not owned; set at start-up or by tests.
void SetRecognitionDriverFactory(IRecognitionDriverFactory* factory) noexcept;
IRecognitionDriverFactory* GetRecognitionDriverFactory() noexcept;

// The stand-ins: the page is not recognized (Run answers false) but its resolution tips are
// sent; a character gets no variants.
std::unique_ptr<IPageRecognizer> CreatePageRecognizerStandIn(CRecognizerSession& session,
                                                             const CPageRequest& request);
std::unique_ptr<ICharRecognizer> CreateCharRecognizerStandIn();
