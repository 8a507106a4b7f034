#include "platform/videownd/cardpainter.h"

#include <dlfcn.h>
#include <link.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/videownd/directrendering.h"

namespace qel::videownd {

namespace {

constexpr GLenum kUnpackRowLength = 0x0CF2;  // GL_UNPACK_ROW_LENGTH (desktop GL, GLES 3)
constexpr GLenum kBgra = 0x80E1;             // GL_BGRA
constexpr GLenum kRgba8 = 0x8058;            // GL_RGBA8

const char* const kVertexShader = R"(
attribute vec2 position;
attribute vec2 texcoord;
varying vec2 at;
void main()
{
    at = texcoord;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

// BT.601, video range: Y 16..235, U and V 16..240 around 128. Luma is filtered at each pixel;
// chroma at the centre of the 2 x 2 block of the window's pixels the pixel belongs to, so one
// chroma value serves the block, as when the planes are scaled to the window and then converted.
const char* const kFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 at;
uniform sampler2D planeY;
uniform sampler2D planeU;
uniform sampler2D planeV;
uniform vec2 size;
uniform vec4 source;
void main()
{
    vec2 block = (floor(gl_FragCoord.xy * 0.5) * 2.0 + 1.0) / size;
    vec2 c = source.xy + block * (source.zw - source.xy);
    float y = 1.164383 * (texture2D(planeY, at).r - 0.062745);
    float u = texture2D(planeU, c).r - 0.501961;
    float v = texture2D(planeV, c).r - 0.501961;
    gl_FragColor = vec4(clamp(y + 1.596027 * v, 0.0, 1.0), clamp(y - 0.391762 * u - 0.812968 * v, 0.0, 1.0),
                        clamp(y + 2.017232 * u, 0.0, 1.0), 1.0);
}
)";

// The process's context, its surface and the shader, made once on the UI thread.
struct CardContext {
    QOpenGLContext* context = nullptr;
    QOffscreenSurface* surface = nullptr;
    GLuint program = 0;
    GLint position = -1;
    GLint texcoord = -1;
    GLint size = -1;
    GLint source = -1;
    bool tried = false;
    bool made = false;
    std::string reason;
    std::string refused;         // tests
    bool allowSoftware = false;  // tests
    bool anyDisplay = false;     // tests: the display is not asked about direct rendering

    bool makeCurrent() { return made && context->makeCurrent(surface); }
};

CardContext& Card()
{
    static CardContext card;
    return card;
}

GLuint Compile(QOpenGLFunctions* f, GLenum kind, const char* source)
{
    GLuint shader = f->glCreateShader(kind);
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    GLint ok = 0;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        f->glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The GL driver's modules stay loaded to the end of the process once a context was made, whether
// it is kept or refused: what they still hold at exit is then theirs (a leak check finds it
// reachable, or names the module, which scripts/lsan-system.supp suppresses) rather than an
// unloaded module's, which no suppression can name.
void KeepGlDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos || name.find("libGLX_mesa") != std::string::npos ||
                name.find("libgallium") != std::string::npos) {
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

void ReleaseCard()
{
    CardPainter::Release();
}

bool MakeCard(CardContext& card)
{
    if (QGuiApplication::instance() == nullptr) {
        card.reason = "no window system";
        return false;
    }
    // Without direct rendering the context would draw on the processor and be refused below; made
    // only to be refused, it would leave the GL driver and its compiler loaded (some 60 MB) and the
    // rasteriser's threads (two a processor) running for the rest of the process.
    if (!card.allowSoftware && !card.anyDisplay && DisplayDirectRendering() == DirectRendering::kNotOffered) {
        card.reason = "the display offers no direct rendering: OpenGL would draw on the processor";
        return false;
    }
    auto context = std::make_unique<QOpenGLContext>();
    if (!context->create()) {
        card.reason = "no OpenGL context on the " + QGuiApplication::platformName().toStdString() + " platform";
        return false;
    }
    KeepGlDriverLoaded();
    auto surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        card.reason = "the OpenGL context cannot be made current";
        return false;
    }
    QOpenGLFunctions* f = context->functions();
    // A rasteriser on the processor is no card: the painter's own scaling costs less.
    const auto* rendererName = reinterpret_cast<const char*>(f->glGetString(GL_RENDERER));
    const std::string renderer = rendererName != nullptr ? rendererName : "";
    if (!card.allowSoftware &&
        (renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos ||
         renderer.find("Software Rasterizer") != std::string::npos || renderer.find("SWR") != std::string::npos)) {
        context->doneCurrent();
        card.reason = "the OpenGL context draws on the processor (" + renderer + ")";
        return false;
    }
    const GLuint vertex = Compile(f, GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(f, GL_FRAGMENT_SHADER, kFragmentShader);
    GLint linked = 0;
    GLuint program = 0;
    if (vertex != 0 && fragment != 0) {
        program = f->glCreateProgram();
        f->glAttachShader(program, vertex);
        f->glAttachShader(program, fragment);
        f->glLinkProgram(program);
        f->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (vertex != 0) {
        f->glDeleteShader(vertex);
    }
    if (fragment != 0) {
        f->glDeleteShader(fragment);
    }
    if (linked == 0) {
        if (program != 0) {
            f->glDeleteProgram(program);
        }
        context->doneCurrent();
        card.reason = "the card's shader does not build";
        return false;
    }
    f->glUseProgram(program);
    f->glUniform1i(f->glGetUniformLocation(program, "planeY"), 0);
    f->glUniform1i(f->glGetUniformLocation(program, "planeU"), 1);
    f->glUniform1i(f->glGetUniformLocation(program, "planeV"), 2);
    card.position = f->glGetAttribLocation(program, "position");
    card.texcoord = f->glGetAttribLocation(program, "texcoord");
    card.size = f->glGetUniformLocation(program, "size");
    card.source = f->glGetUniformLocation(program, "source");
    card.program = program;
    // The context lives until Release(): windows of any age share it.
    card.context = context.release();
    card.surface = surface.release();
    card.made = true;
    // Gone before the window system is (the application object calls its post routines first).
    qAddPostRoutine(ReleaseCard);
    return true;
}

}  // namespace

// One window's textures and the framebuffer at its size, in the shared context.
struct CardPainter::Gl {
    GLuint textures[3] = {0, 0, 0};
    int planeWidth[3] = {0, 0, 0};
    int planeHeight[3] = {0, 0, 0};
    GLuint framebuffer = 0;
    GLuint colour = 0;
    int width = 0;
    int height = 0;
};

bool CardPainter::Available(std::string* reason)
{
    CardContext& card = Card();
    if (!card.refused.empty()) {
        if (reason != nullptr) {
            *reason = card.refused;
        }
        return false;
    }
    if (!card.tried) {
        card.tried = true;
        MakeCard(card);
    }
    if (reason != nullptr) {
        *reason = card.made ? std::string() : card.reason;
    }
    return card.made;
}

void CardPainter::Release()
{
    CardContext& card = Card();
    if (card.made && card.makeCurrent()) {
        card.context->functions()->glDeleteProgram(card.program);
        card.context->doneCurrent();
    }
    delete card.context;
    delete card.surface;
    card.context = nullptr;
    card.surface = nullptr;
    card.program = 0;
    // For the rest of the process: windows painting after this paint in software.
    card.made = false;
    card.tried = true;
    card.reason = "the application is closing";
}

void CardPainter::AllowSoftwareGl()
{
    Card().allowSoftware = true;
}

void CardPainter::ProbeAnyDisplay()
{
    Card().anyDisplay = true;
}

void CardPainter::RefuseContext(const std::string& reason)
{
    Card().refused = reason;
}

CardPainter::CardPainter() : gl_(std::make_unique<Gl>()) {}

CardPainter::~CardPainter()
{
    CardContext& card = Card();
    if (!card.makeCurrent()) {
        return;
    }
    QOpenGLFunctions* f = card.context->functions();
    f->glDeleteTextures(3, gl_->textures);
    if (gl_->framebuffer != 0) {
        f->glDeleteFramebuffers(1, &gl_->framebuffer);
        f->glDeleteRenderbuffers(1, &gl_->colour);
    }
}

const uint32_t* CardPainter::paint(const VideoFrame& frame, int width, int height)
{
    if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0 || frame.format != VideoFrame::kI420 ||
        !Available()) {
        return nullptr;
    }
    return FramePainter::WithOverlays(frame, width, height, &stretched_, [&](int w, int h) {
        return paintPlanes(frame, w, h) ? pixels_.data() : nullptr;
    });
}

bool CardPainter::paintPlanes(const VideoFrame& frame, int width, int height)
{
    // Of an odd width or height the even part is painted (the last column or row has no chroma).
    const int pictureWidth = frame.width & ~1;
    const int pictureHeight = frame.height & ~1;
    const I420Planes planes = frame.i420Planes();
    if (!planes || pictureWidth < 2 || pictureHeight < 2 || !planes.holds(pictureWidth, pictureHeight)) {
        return false;
    }
    CardContext& card = Card();
    if (!card.makeCurrent()) {
        return false;
    }
    QOpenGLFunctions* f = card.context->functions();
    Gl& gl = *gl_;
    if (gl.textures[0] == 0) {
        f->glGenTextures(3, gl.textures);
        for (GLuint texture : gl.textures) {
            f->glBindTexture(GL_TEXTURE_2D, texture);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // A new picture goes up once; a repaint of the same one (uncovered, resized) draws from the
    // textures it left.
    if (&frame != uploaded_ || frame.sequence != uploadedSequence_ || frame.sequence == 0) {
        f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int i = 0; i < 3; ++i) {
            const int pw = i == 0 ? pictureWidth : pictureWidth / 2;
            const int ph = i == 0 ? pictureHeight : pictureHeight / 2;
            f->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            f->glBindTexture(GL_TEXTURE_2D, gl.textures[i]);
            f->glPixelStorei(kUnpackRowLength, planes.stride[i]);
            if (pw != gl.planeWidth[i] || ph != gl.planeHeight[i]) {
                f->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, pw, ph, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                planes.plane[i]);
                gl.planeWidth[i] = pw;
                gl.planeHeight[i] = ph;
            } else {
                f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pw, ph, GL_LUMINANCE, GL_UNSIGNED_BYTE, planes.plane[i]);
            }
        }
        f->glPixelStorei(kUnpackRowLength, 0);
        uploaded_ = &frame;
        uploadedSequence_ = frame.sequence;
        ++uploads_;
    }
    if (gl.framebuffer == 0 || gl.width != width || gl.height != height) {
        if (gl.framebuffer == 0) {
            f->glGenFramebuffers(1, &gl.framebuffer);
            f->glGenRenderbuffers(1, &gl.colour);
        }
        f->glBindRenderbuffer(GL_RENDERBUFFER, gl.colour);
        f->glRenderbufferStorage(GL_RENDERBUFFER, card.context->isOpenGLES() ? GL_RGBA4 : kRgba8, width, height);
        f->glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.colour);
        if (f->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return false;
        }
        gl.width = width;
        gl.height = height;
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    f->glViewport(0, 0, width, height);
    f->glUseProgram(card.program);
    for (int i = 0; i < 3; ++i) {
        f->glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        f->glBindTexture(GL_TEXTURE_2D, gl.textures[i]);
    }
    // The source rectangle (display region) in texture coordinates; the picture's top row is the
    // framebuffer's first, so the pixels read back are top-down.
    const PictureRect part =
        ShownPart(frame.width, frame.height, frame.srcLeft, frame.srcTop, frame.srcRight, frame.srcBottom);
    const float u0 = static_cast<float>(part.left) / static_cast<float>(pictureWidth);
    const float u1 = static_cast<float>(part.right) / static_cast<float>(pictureWidth);
    const float v0 = static_cast<float>(part.top) / static_cast<float>(pictureHeight);
    const float v1 = static_cast<float>(part.bottom) / static_cast<float>(pictureHeight);
    f->glUniform2f(card.size, static_cast<GLfloat>(width), static_cast<GLfloat>(height));
    f->glUniform4f(card.source, u0, v0, u1, v1);
    const GLfloat positions[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat texcoords[] = {u0, v0, u1, v0, u0, v1, u1, v1};
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glEnableVertexAttribArray(static_cast<GLuint>(card.position));
    f->glEnableVertexAttribArray(static_cast<GLuint>(card.texcoord));
    f->glVertexAttribPointer(static_cast<GLuint>(card.position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    f->glVertexAttribPointer(static_cast<GLuint>(card.texcoord), 2, GL_FLOAT, GL_FALSE, 0, texcoords);
    f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glDisableVertexAttribArray(static_cast<GLuint>(card.position));
    f->glDisableVertexAttribArray(static_cast<GLuint>(card.texcoord));
    pixels_.resize(static_cast<size_t>(width) * height);
    f->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (card.context->isOpenGLES()) {
        f->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
        for (uint32_t& p : pixels_) {  // R, G, B, A bytes to 0xAARRGGBB
            p = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
        }
    } else {
        f->glReadPixels(0, 0, width, height, kBgra, GL_UNSIGNED_BYTE, pixels_.data());
    }
    f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return f->glGetError() == GL_NO_ERROR;
}

}  // namespace qel::videownd
