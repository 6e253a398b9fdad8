/*
 * Checks both halves of how a form is built from its stored text. ParseFormResource turns the text
 * into a tree of StoredObject, whose property values stay text until AsInteger or AsBoolean
 * converts them; LoadForm then applies such a tree to a live TForm. The parser tests need no form,
 * while the loader tests pass the parser's result straight on. Both halves report bad input by
 * throwing Exception.
 */
#include "framework/form_resource.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/exception.h"
#include "framework/form_loader.h"
#include "framework/timer.h"
#include "resources/form_tform1.h"

namespace quenbrel {
namespace {

TEST(FormResource, ReadsObjectsPropertiesInOrderAndQuotedStrings) {
  // A doubled quote inside quotes gives one quote, and an equals sign after the first belongs to
  // the value.
  StoredObject form = ParseFormResource(R"(object Form1: TForm1
  Left = -5
  Caption = 'it''s = here'
  object t: TTimer
    Enabled = False
  end
end
)");
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  ASSERT_EQ(form.properties.size(), 2u);
  EXPECT_EQ(form.properties[0].AsInteger(), -5);
  EXPECT_TRUE(form.properties[1].quoted);
  EXPECT_EQ(form.properties[1].value, "it's = here");
  ASSERT_EQ(form.children.size(), 1u);
  EXPECT_FALSE(form.children[0].properties[0].AsBoolean());
}

TEST(FormResource, MalformedTextIsRefusedWithItsLine) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"object a: T\n  Left 5\nend\n", "line 2"},
      {"object a: T\n  Caption = 'open\nend\n", "line 2"},
      {"object a\nend\n", "line 1"},
      {"object a: T\n", "line 1"},
      {"end\n", "line 1"},
      {"object a: T\nend\nobject b: T\nend\n", "line 3"},
      {"", "no object"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    try {
      ParseFormResource(cases[i].text);
      ADD_FAILURE() << "case " << i << " was accepted";
    } catch (const Exception& error) {
      EXPECT_NE(error.Message().find(cases[i].line), std::string::npos)
          << "case " << i << ": " << error.Message();
    }
  }
}

TEST(FormResource, ValuesOfTheWrongKindAreRefused) {
  StoredProperty number{"Left", "12a", false};
  StoredProperty flag{"Enabled", "yes", false};
  // Digits alone do not make a number: 12 in quotes is a string, and AsInteger refuses it.
  StoredProperty quotedNumber{"Left", "12", true};
  EXPECT_THROW(number.AsInteger(), Exception);
  EXPECT_THROW(flag.AsBoolean(), Exception);
  EXPECT_THROW(quotedNumber.AsInteger(), Exception);
}

TEST(FormResource, ThePlugInFormsResourceReadsWithItsFourComponents) {
  StoredObject form = ParseFormResource(FormResourceTForm1());
  EXPECT_EQ(form.className, "TForm1");
  ASSERT_EQ(form.children.size(), 4u);
  EXPECT_EQ(form.children[0].name, "img1");
  EXPECT_EQ(form.children[1].name, "img2");
  EXPECT_EQ(form.children[2].name, "tmr1");
  EXPECT_EQ(form.children[3].name, "am1");
}

TEST(FormLoader, UnknownClassesPropertiesAndMethodsAreRefused) {
  const char* resources[] = {
      "object f: TForm\n  object x: TNoSuchClass\n  end\nend\n",
      "object f: TForm\n  NoSuchProperty = 1\nend\n",
      "object f: TForm\n  OnCreate = NoSuchMethod\nend\n",
      "object f: TForm\n  object i: TImage\n    Align = alSideways\n  end\nend\n",
  };
  for (std::size_t i = 0; i < std::size(resources); ++i) {
    // A new form for each case, so that what one refused load had already set cannot reach the
    // next.
    TForm form;
    EXPECT_THROW(LoadForm(form, ParseFormResource(resources[i]), nullptr, {}, nullptr), Exception)
        << "case " << i;
  }
}

TEST(FormLoader, ComponentsAreCreatedNamedAndGivenTheirPropertiesInOrder) {
  TForm form;
  int created = 0;
  FormMethods methods;
  methods.notify["FormCreate"] = [&](TComponent&) { ++created; };
  LoadForm(
      form,
      ParseFormResource("object f: TForm\n  ClientWidth = 114\n  OnCreate = FormCreate\n"
                        "  object t: TTimer\n    Enabled = False\n    Interval = 50\n  end\nend\n"),
      nullptr, methods, nullptr);
  EXPECT_EQ(form.Name(), "f");
  EXPECT_EQ(form.Width(), 114);
  auto* timer = dynamic_cast<TTimer*>(FindComponent(form, "t"));
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(timer->Interval(), 50u);
  // Loading only connects the stored name to the entry in methods; DoCreate raises the event. A
  // count of 2 would mean the load had raised it too.
  form.DoCreate();
  EXPECT_EQ(created, 1);
}

}  // namespace
}  // namespace quenbrel
