#include <gtest/gtest.h>
#include "resources/XMLParser.h"
TEST(XMLParser, Smoke) { Lume::XMLParser p; p.SetSourceText(std::string("<a>x</a>")); Lume::XMLElement e; EXPECT_TRUE(p.NextElement(e)); }
