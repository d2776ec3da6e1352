/*
 * Puts ServiceAnswers behind an HTTP server: each route converts the request's parameters, asks
 * for the matching answer and copies it into the response. The constructor registers the routes,
 * Start binds the port and runs the accept loop on a thread of its own, and Stop ends that loop
 * and joins the thread. httplib calls the handlers from its worker threads, so ServiceAnswers can
 * be entered by several requests at once.
 */
#include "devserver/GameServices.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "devserver/ServiceAnswers.h"

namespace Vela::DevServer {

namespace {

// Requests are a URL and at most a short form: nothing bigger is read.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;

QueryParameters ParametersOf(const httplib::Params& params) {
    return QueryParameters(params.begin(), params.end());
}

void Answer(httplib::Response& response, const ServiceAnswer& answer) {
    response.status = answer.status;
    response.set_content(answer.body, answer.contentType.c_str());
}

}  // namespace

// The thread uses http, and both live on the heap behind m_server, so the reference the thread
// holds stays valid until Stop has joined it.
struct GameServices::Server {
    httplib::Server http;
    std::thread thread;
};

// The handlers keep a reference to answers, which must therefore outlive this object.
GameServices::GameServices(ServiceAnswers& answers) : m_server(std::make_unique<Server>()) {
    httplib::Server& http = m_server->http;
    // httplib refuses a larger body itself, before a handler sees it.
    http.set_payload_max_length(kMaxBodyBytes);
    http.Get("/", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.AddressEcho(request.remote_addr));
    });
    http.Get("/login", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.LoginCheck(ParametersOf(request.params)));
    });
    http.Get("/pay", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.PayCheck(ParametersOf(request.params)));
    });
    http.Get("/dirty", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.DirtyCheck(ParametersOf(request.params)));
    });
    http.Post("/dirty2", [&answers](const httplib::Request& request, httplib::Response& response) {
        // Comparing at position 0 is a prefix test, so a value with "; charset=utf-8" after the
        // type passes, while a missing header reads as empty and gets the 415.
        if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
            Answer(response,
                   ServiceAnswer{415, "the form must be application/x-www-form-urlencoded\n", "text/plain"});
            return;
        }
        httplib::Params form;
        // The form is read from the body alone, so parameters in the URL do not mix with it.
        httplib::detail::parse_query_text(request.body, form);
        Answer(response, answers.DirtyCheckForm(ParametersOf(form)));
    });
    http.Get("/chat", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.ChatCheck(ParametersOf(request.params)));
    });
    http.Get("/report", [&answers](const httplib::Request& request, httplib::Response& response) {
        Answer(response, answers.Report(ParametersOf(request.params)));
    });
}

GameServices::~GameServices() {
    // Destroying a std::thread that is still joinable would terminate the process.
    Stop();
}

Engine::Status GameServices::Start(const std::string& host, std::uint16_t port) {
    httplib::Server& http = m_server->http;
    int bound = -1;
    if (port == 0)
        bound = http.bind_to_any_port(host);
    else if (http.bind_to_port(host, port))
        bound = port;
    // Binding happens on the caller's thread, so a port in use is returned as a failure before any
    // thread starts. bind_to_any_port gives the chosen port, or -1 on failure.
    if (bound <= 0) return Engine::Failure{"cannot listen for HTTP on " + host + ":" + std::to_string(port)};
    m_port = static_cast<std::uint16_t>(bound);
    m_server->thread = std::thread([&http] { http.listen_after_bind(); });
    // stop() does nothing to a server that has not begun listening yet: wait until it has.
    while (!http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

void GameServices::Stop() {
    // The thread is joinable only between Start and the first Stop, so calling this before Start
    // or a second time does nothing.
    if (!m_server->thread.joinable()) return;
    m_server->http.stop();
    m_server->thread.join();
}

}  // namespace Vela::DevServer
