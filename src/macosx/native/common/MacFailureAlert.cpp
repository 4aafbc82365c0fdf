// macOS side of the failed start's alert: a CoreFoundation user notification, shown without
// waiting for an answer and taken down by the system after its timeout.
#include "FailureAlert.h"

#include <string>

// CoreFoundation's C interface, as Apple documents it: the few calls the alert makes. Declared
// here, since the cross build has the system's C headers but no framework headers.
extern "C" {
typedef const struct __CFString* CFStringRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const void* CFTypeRef;
typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef double CFTimeInterval;
typedef unsigned int CFStringEncoding;
typedef unsigned char Boolean;
typedef int SInt32;

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const unsigned char* bytes,
                                    CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation);
void CFRelease(CFTypeRef cf);
SInt32 CFUserNotificationDisplayNotice(CFTimeInterval timeout, CFOptionFlags flags,
                                       CFURLRef iconURL, CFURLRef soundURL,
                                       CFURLRef localizationURL, CFStringRef alertHeader,
                                       CFStringRef alertMessage, CFStringRef defaultButtonTitle);
}

namespace {

constexpr CFStringEncoding kUtf8 = 0x08000100;  // kCFStringEncodingUTF8
constexpr CFStringEncoding kLatin1 = 0x0201;    // kCFStringEncodingISOLatin1
constexpr CFOptionFlags kStopAlertLevel = 0;    // kCFUserNotificationStopAlertLevel

// Owns one CoreFoundation string.
class CfString {
public:
    // The launcher's strings are bytes: text that is not UTF-8 is shown as Latin-1, which every
    // byte sequence is, rather than not at all.
    explicit CfString(const std::string& bytes) : ref(make(bytes, kUtf8)) {
        if (!ref) {
            ref = make(bytes, kLatin1);
        }
    }
    ~CfString() {
        if (ref) {
            CFRelease(ref);
        }
    }
    CfString(const CfString&) = delete;
    CfString& operator=(const CfString&) = delete;

    CFStringRef get() const { return ref; }

private:
    static CFStringRef make(const std::string& bytes, CFStringEncoding encoding) {
        return CFStringCreateWithBytes(nullptr,
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<CFIndex>(bytes.size()), encoding, false);
    }

    CFStringRef ref;
};

}  // namespace

namespace FailureAlert {

void show(const Alert& alert) noexcept {
    const CfString header(alert.header);
    const CfString message(alert.message);
    if (header.get() && message.get()) {
        // The default button, "OK" in the user's language.
        CFUserNotificationDisplayNotice(kTimeoutSeconds, kStopAlertLevel, nullptr, nullptr, nullptr,
                                        header.get(), message.get(), nullptr);
    }
}

}  // namespace FailureAlert
