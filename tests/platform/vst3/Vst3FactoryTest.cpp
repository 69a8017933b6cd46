// The module as a VST 3 host and its scanner first see it: the identifiers
// and records of the interface, the factory and its one class, the
// component's buses and the interfaces it answers for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/EffectDescription.h"
#include "tests/platform/vst3/Vst3TestHost.h"

namespace {

using namespace vst3test;

// An identifier as the interface's documentation writes it, in the byte
// order of its Linux hosts: the 32 hex digits in reading order.
std::string hexOf(const SUid& uid)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char8 b : uid.bytes) {
        out += digits[uint8_t(b) >> 4];
        out += digits[uint8_t(b) & 15];
    }
    return out;
}

TEST(Vst3Interface, identifiersAreTheDocumentedOnesInReadingOrder)
{
    EXPECT_EQ(hexOf(FUnknown::iid), "0000000000000000C000000000000046");
    EXPECT_EQ(hexOf(IPluginBase::iid), "22888DDB156E45AE8358B34808190625");
    EXPECT_EQ(hexOf(IPluginFactory::iid), "7A4D811C52114A1FAED9D2EE0B43BF9F");
    EXPECT_EQ(hexOf(IPluginFactory2::iid), "0007B650F24B4C0BA464EDB9F00B2ABB");
    EXPECT_EQ(hexOf(IPluginFactory3::iid), "4555A2ABC1234E579B12291036878931");
    EXPECT_EQ(hexOf(IComponent::iid), "E831FF31F2D54301928EBBEE25697802");
    EXPECT_EQ(hexOf(IAudioProcessor::iid), "42043F99B7DA453CA569E79D9AAEC33D");
    EXPECT_EQ(hexOf(IEditController::iid), "DCD7BBE37742448DA874AACC979C759E");
    EXPECT_EQ(hexOf(IComponentHandler::iid), "93A0BEA30BD045DB8E890B0CC1E46AC6");
    EXPECT_EQ(hexOf(IComponentHandler2::iid), "F040B4B3A36045ECABCDC045B4D5A2CC");
    EXPECT_EQ(hexOf(IBStream::iid), "C3BF6EA2309947529B6BF9901EE33E9B");
    EXPECT_EQ(hexOf(IParameterChanges::iid), "A47796630BB64A56B44384A8466FEB9D");
    EXPECT_EQ(hexOf(IParamValueQueue::iid), "01263A18ED074F6F98C9D3564686F9BA");
    EXPECT_EQ(hexOf(IPlugView::iid), "5BC32507D06049EAA6151B522B755B29");
    EXPECT_EQ(hexOf(IPlugFrame::iid), "367FAF01AFA946938D4DA2A0ED0882A3");
    EXPECT_EQ(hexOf(IPlugViewContentScaleSupport::iid), "65ED96908AC445258AADEF7A72EA703F");
    EXPECT_EQ(hexOf(IRunLoop::iid), "18C3536697764F1A9C5B83857A871389");
    EXPECT_EQ(hexOf(IEventHandler::iid), "561E65C913A0496F813A2C35654D7983");
    EXPECT_EQ(hexOf(ITimerHandler::iid), "10BDD94F41424774821FAD8FECA72CA9");
    EXPECT_EQ(hexOf(IProcessContextRequirements::iid), "2A654303EF764E3D95B5FE83730EF6D0");
}

// Slot numbers of the methods our hosts and we call, as a host compiled
// elsewhere counts them in the virtual table.
template <class M>
size_t slotOf(M method)
{
    static_assert(sizeof(M) == 2 * sizeof(void*), "a member function pointer of this ABI");
    size_t words[2];
    std::memcpy(words, &method, sizeof words);
    return (words[0] - 1) / sizeof(void*); // virtual: the table offset plus one
}

TEST(Vst3Interface, methodsSitInTheDocumentedSlots)
{
    EXPECT_EQ(slotOf(&FUnknown::release), 2u);
    EXPECT_EQ(slotOf(&IPluginBase::terminate), 4u);
    EXPECT_EQ(slotOf(&IPluginFactory::createInstance), 6u);
    EXPECT_EQ(slotOf(&IPluginFactory3::setHostContext), 9u);
    EXPECT_EQ(slotOf(&IComponent::getControllerClassId), 5u);
    EXPECT_EQ(slotOf(&IComponent::getState), 13u);
    EXPECT_EQ(slotOf(&IAudioProcessor::process), 9u);
    EXPECT_EQ(slotOf(&IAudioProcessor::getTailSamples), 10u);
    EXPECT_EQ(slotOf(&IEditController::setComponentState), 5u);
    EXPECT_EQ(slotOf(&IEditController::createView), 17u);
    EXPECT_EQ(slotOf(&IPlugView::checkSizeConstraint), 14u);
    EXPECT_EQ(slotOf(&IRunLoop::unregisterTimer), 6u);
    EXPECT_EQ(slotOf(&IParamValueQueue::addPoint), 6u);
    EXPECT_EQ(slotOf(&IBStream::tell), 6u);
    EXPECT_EQ(slotOf(&IProcessContextRequirements::getProcessContextRequirements), 3u);
}

class Vst3Factory : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(factory = loadFactory(library), nullptr); }
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
};

TEST_F(Vst3Factory, offersOneAudioEffectClassOfTheDescription)
{
    const SEffectDescription& d = effectDescription();
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, d.vendor);
    EXPECT_EQ(factory->countClasses(), 1);

    void* third = nullptr;
    ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.bytes, &third), kResultOk);
    auto* f3 = static_cast<IPluginFactory3*>(third);
    PClassInfo2 two{};
    ASSERT_EQ(f3->getClassInfo2(0, &two), kResultOk);
    EXPECT_EQ(std::memcmp(two.cid, d.vst3ClassId, 16), 0);
    EXPECT_STREQ(two.category, "Audio Module Class");
    EXPECT_STREQ(two.name, "Quorvala");
    EXPECT_STREQ(two.vendor, "Tervane");
    EXPECT_STREQ(two.version, QV_VERSION);
    EXPECT_STREQ(two.subCategories, "Fx|Dynamics");
    PClassInfoW wide{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_EQ(std::u16string(wide.name), u"Quorvala");
    EXPECT_EQ(std::u16string(wide.vendor), u"Tervane");
    EXPECT_EQ(f3->getClassInfo2(1, &two), kInvalidArgument);
}

TEST_F(Vst3Factory, makesNothingForAnotherClassOrInterface)
{
    TUID other{};
    void* obj = &other;
    EXPECT_EQ(factory->createInstance(other, IComponent::iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    PClassInfo info{};
    factory->getClassInfo(0, &info);
    EXPECT_EQ(factory->createInstance(info.cid, IPlugView::iid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Vst3Component, isOneStereoEffectThatIsItsOwnController)
{
    CVst3TestHost host;
    IComponent* c = host.component;
    EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
    BusInfo bus{};
    ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    EXPECT_EQ(bus.busType, kMain);
    EXPECT_EQ(c->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    TUID controllerClass{};
    EXPECT_NE(c->getControllerClassId(controllerClass), kResultOk);

    SpeakerArrangement mono = kSpeakerL, stereo = kStereo;
    EXPECT_EQ(host.processor->setBusArrangements(&mono, 1, &mono, 1), kResultFalse);
    EXPECT_EQ(host.processor->setBusArrangements(&stereo, 1, &stereo, 1), kResultTrue);
    EXPECT_EQ(host.processor->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(host.processor->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(host.processor->canProcessSampleSize(7), kResultFalse);
    EXPECT_EQ(host.processor->getLatencySamples(), 0u);
    EXPECT_EQ(host.contextRequirements, 0u) << "the sample rate comes with the setup: no context field is needed";
    ProcessSetup bad{kRealtime, kSample32, 0, 48000.0};
    EXPECT_EQ(host.processor->setupProcessing(bad), kResultFalse);
    bad = {kRealtime, kSample32, 512, -1.0};
    EXPECT_EQ(host.processor->setupProcessing(bad), kResultFalse);
}

} // namespace
