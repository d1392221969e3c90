/// A small scene in a hidden window (WindowFixture) with helpers to build it and read its pixels:
/// primitives, a camera, a sun, a drawn frame, and the colour at a pixel or at a world point.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/engine.h"
#include "platform/object.h"
#include "platform/render.h"
#include "render/window_fixture.h"

namespace test {

struct Rgb {
  float r, g, b;
  float luma() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
};

class SceneFixture : public WindowFixture {
 protected:
  static constexpr int kW = 320, kH = 180;

  void SetUp() override {
    openWindow(kW, kH);
    if (IsSkipped()) return;
    window_->renderer().setTargetSize(kW, kH);
  }

  eng::Scene& scene() { return engine_->scene(); }

  eng::MeshRenderer* add(const char* name, eng::Primitive p, glm::vec3 pos, glm::vec3 size,
                         eng::Color c) {
    eng::GameObject* o = scene().createObject(name);
    o->transform().setPosition(pos);
    auto* r = o->addComponent<eng::MeshRenderer>();
    r->primitive = p;
    r->size = size;
    r->color = c;
    return r;
  }

  eng::Camera* camera(glm::vec3 pos, glm::vec3 target, glm::vec3 up = {0.f, 1.f, 0.f}) {
    eng::GameObject* o = scene().createObject("Camera");
    o->transform().setPosition(pos);
    o->transform().lookAt(target, up);
    auto* c = o->addComponent<eng::Camera>();
    c->fog = false;
    c->backgroundColor = {0.f, 0.f, 0.f, 1.f};
    return c;
  }

  eng::Light* sun(glm::vec3 travel, bool shadows = true) {
    eng::GameObject* o = scene().createObject("Sun");
    o->transform().lookAt(glm::normalize(travel), std::abs(travel.y) > 0.99f * glm::length(travel)
                                                      ? glm::vec3(0.f, 0.f, 1.f)
                                                      : glm::vec3(0.f, 1.f, 0.f));
    auto* l = o->addComponent<eng::Light>();
    l->shadows = shadows;
    l->intensity = 1.f;
    l->ambient = {0.25f, 0.25f, 0.25f, 1.f};
    return l;
  }

  render::Image frame() {
    window_->render(*engine_);
    return window_->renderer().readPixels();
  }

  static Rgb at(const render::Image& img, int x, int y) {
    const std::uint8_t* p =
        img.pixel(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1));
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f};
  }
  // A world point's pixel, rows counted from the top as in the image.
  Rgb atWorld(const render::Image& img, const eng::Camera& cam, glm::vec3 world) {
    glm::vec3 s = cam.worldToScreenPoint(world, {float(kW), float(kH)});
    return at(img, int(s.x), kH - 1 - int(s.y));
  }
};

}  // namespace test
