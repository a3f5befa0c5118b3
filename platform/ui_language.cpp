#include "platform/ui_language.hpp"

#include <array>
#include <string>


namespace tivar::platform {
namespace {

struct Primary {
  std::string_view code;
  std::uint16_t id;
};

constexpr std::array kPrimaries{
    Primary{"ar", 0x01},  Primary{"bg", 0x02},  Primary{"ca", 0x03},  Primary{"zh", 0x04},
    Primary{"cs", 0x05},  Primary{"da", 0x06},  Primary{"de", 0x07},  Primary{"el", 0x08},
    Primary{"en", 0x09},  Primary{"es", 0x0A},  Primary{"fi", 0x0B},  Primary{"fr", 0x0C},
    Primary{"he", 0x0D},  Primary{"hu", 0x0E},  Primary{"is", 0x0F},  Primary{"it", 0x10},
    Primary{"ja", 0x11},  Primary{"ko", 0x12},  Primary{"nl", 0x13},  Primary{"nb", 0x14},
    Primary{"no", 0x14},  Primary{"pl", 0x15},  Primary{"pt", 0x16},  Primary{"ro", 0x18},
    Primary{"ru", 0x19},  Primary{"hr", 0x1A},  Primary{"sk", 0x1B},  Primary{"sq", 0x1C},
    Primary{"sv", 0x1D},  Primary{"th", 0x1E},  Primary{"tr", 0x1F},  Primary{"ur", 0x20},
    Primary{"id", 0x21},  Primary{"uk", 0x22},  Primary{"be", 0x23},  Primary{"sl", 0x24},
    Primary{"et", 0x25},  Primary{"lv", 0x26},  Primary{"lt", 0x27},  Primary{"tg", 0x28},
    Primary{"fa", 0x29},  Primary{"vi", 0x2A},  Primary{"hy", 0x2B},  Primary{"az", 0x2C},
    Primary{"eu", 0x2D},  Primary{"mk", 0x2F},  Primary{"af", 0x36},  Primary{"ka", 0x37},
    Primary{"hi", 0x39},  Primary{"ms", 0x3E},  Primary{"kk", 0x3F},  Primary{"ky", 0x40},
    Primary{"sw", 0x41},  Primary{"uz", 0x43},  Primary{"tt", 0x44},  Primary{"bn", 0x45},
    Primary{"pa", 0x46},  Primary{"gu", 0x47},  Primary{"ta", 0x49},  Primary{"te", 0x4A},
    Primary{"kn", 0x4B},  Primary{"ml", 0x4C},  Primary{"mr", 0x4E},  Primary{"mn", 0x50},
    Primary{"cy", 0x52},  Primary{"km", 0x53},  Primary{"gl", 0x56},  Primary{"am", 0x5E},
    Primary{"ne", 0x61},  Primary{"ps", 0x63},  Primary{"fil", 0x64}, Primary{"prs", 0x8C},
    Primary{"ckb", 0x92}, Primary{"ku", 0x92},
};

// Sub-languages that are not SUBLANG_DEFAULT (1).
struct Region {
  std::string_view locale;
  std::uint16_t sub;
};

constexpr std::array kRegions{
    Region{"ar_IQ", 2}, Region{"ar_EG", 3}, Region{"ar_LY", 4}, Region{"ar_DZ", 5},
    Region{"ar_MA", 6}, Region{"ar_TN", 7}, Region{"ar_OM", 8}, Region{"ar_YE", 9},
    Region{"ar_SY", 10}, Region{"ar_JO", 11}, Region{"ar_LB", 12}, Region{"ar_KW", 13},
    Region{"ar_AE", 14}, Region{"ar_BH", 15}, Region{"ar_QA", 16}, Region{"en_GB", 2},
    Region{"en_AU", 3}, Region{"en_CA", 4}, Region{"en_NZ", 5}, Region{"en_IE", 6},
    Region{"en_ZA", 7}, Region{"en_IN", 16}, Region{"de_CH", 2}, Region{"de_AT", 3},
    Region{"fr_BE", 2}, Region{"fr_CA", 3}, Region{"fr_CH", 4}, Region{"es_MX", 2},
    Region{"es_ES", 3}, Region{"pt_PT", 2}, Region{"zh_CN", 2}, Region{"zh_HK", 3},
    Region{"zh_SG", 4}, Region{"nl_BE", 2}, Region{"it_CH", 2}, Region{"sv_FI", 2},
};

}  // namespace

std::uint16_t langid_from_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  auto cut = locale.find_first_of(".@");
  std::string_view tag = locale.substr(0, cut);
  std::string_view language = tag.substr(0, tag.find('_'));
  for (const auto& p : kPrimaries) {
    if (p.code != language) continue;
    std::uint16_t sub = 1;
    for (const auto& r : kRegions)
      if (r.locale == tag) sub = r.sub;
    return static_cast<std::uint16_t>((sub << 10) | p.id);
  }
  return kLangidEnUs;
}

}  // namespace tivar::platform
