#include "settings/settings_operations.h"

#include "account/login_values.h"
#include "browser/browsing_operations.h"
#include "common/debug_console.h"
#include "common/failure.h"
#include "common/paths.h"
#include "history/prompt_files.h"
#include "settings/preferences_store.h"
#include "settings/preferences_writer.h"
#include "settings/secret_store.h"
#include "settings/settings_keys.h"
#include "settings/stored_settings.h"
#include "workspace/document_text.h"
#include "workspace/guarded_wait.h"
#include "workspace/handles.h"
#include "workspace/my_home_page_state.h"
#include "workspace/platform_services.h"
#include "workspace/prompt_display_document.h"

#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

using namespace std::chrono_literals;

namespace tavrin {

namespace {

QString orNull(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

bool isExistingFolder(const std::optional<QString>& path)
{
    return path && QFileInfo(*path).isDir();
}

const QString tokenEntry = QString::fromUtf16(keys::userApiToken);

// A credential store that has not answered after this long is probably waiting on the user:
// a desktop unlock prompt, or a keyring service being started.
constexpr auto credentialNoticeAfter = 1s;
constexpr auto credentialNoticeRepeat = 8s;

// The close waits this long for the settings file; a disk that takes longer must not keep the
// window from closing.
constexpr auto closeWriteLimit = 10s;

QCoro::Task<bool> finishesWithin(QFuture<QString> future, std::chrono::milliseconds limit)
{
    if (future.isFinished())
        co_return true;
    QFutureWatcher<QString> watcher;
    watcher.setFuture(future);
    co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
    co_return future.isFinished();
}

struct CredentialCallTexts
{
    const char16_t* waiting;
    const char16_t* failed; // followed by the failure's description
};
// By SettingsOperations::CredentialCall.
constexpr CredentialCallTexts credentialCallTexts[] = {
    {u"正在等待系统密钥环读取登录凭据……如有解锁提示，请在提示中解锁。", u"系统密钥环不可用，未能读取登录凭据: "},
    {u"正在等待系统密钥环保存登录凭据……如有解锁提示，请在提示中解锁。", u"系统密钥环不可用，登录凭据未保存: "},
    {u"正在等待系统密钥环删除登录凭据……如有解锁提示，请在提示中解锁。", u"系统密钥环不可用，登录凭据未删除: "},
};

// The phone number and the token go into a request header as they are: stored values that
// could add headers or cookies of their own are not taken back (the next upload asks for a login).
void dropUnusableLogin(std::optional<QString>& phone, std::optional<QString>& token)
{
    if (phone && !phone->isEmpty() && !isPhoneNumber(*phone)) {
        console::writeLine(u"The stored phone number is not a phone number and is not restored."_qs);
        phone.reset();
    }
    if (token && !isCookieValue(*token)) {
        console::writeLine(u"The stored access token holds characters a request cannot carry and is not restored."_qs);
        token.reset();
    }
}

} // namespace

SettingsOperations::SettingsOperations(MyHomePageState& state, PreferencesStore& preferences, SecretStore& secrets,
                                       PlatformServices& platform)
    : m_state(state)
    , m_preferences(preferences)
    , m_secrets(secrets)
    , m_platform(platform)
    , m_writer(std::make_unique<PreferencesWriter>())
{
}

SettingsOperations::~SettingsOperations() = default;

QCoro::Task<> SettingsOperations::loadState()
{
    console::writeLine(u"Attempting to load state..."_qs);
    try {
        PreferencesStore& store = m_preferences;
        std::optional<StoredSettings> stored;
        std::optional<Failure> damage;
        try {
            store.reload();
            stored = readStoredSettings(store);
        } catch (const Failure& failure) {
            damage = failure;
        }

        // Read even when the preferences could not be: the login they held is not lost with
        // them while the credential store still has the token.
        std::optional<QString> storedToken;
        bool tokenRead = false;
        try {
            QCoro::Task<std::optional<QString>> read
                = awaitCredentialStore(m_secrets.read(tokenEntry), CredentialCall::read);
            storedToken = co_await guarded(&m_state, std::move(read));
            tokenRead = true;
        } catch (const Failure& failure) {
            // Without a credential store the rest of the settings must still come back: a
            // restore stopped here would have the next save write defaults over them all.
            console::writeLine(u"Failed to read the access token: "_qs + failure.description());
        }
        // A store that cannot be read holds nothing this program could delete either.
        if (!tokenRead || !storedToken)
            m_tokenMayBeStored = false;
        m_tokenInStore = storedToken;

        if (damage) {
            restoreLoginOfDamagedFile(storedToken, tokenRead);
            keepDamagedFile(true);
            throw *damage;
        }

        const bool entryHoldsNothing = !storedToken || storedToken->isEmpty();
        if (entryHoldsNothing && store.contains(keys::userApiToken)) {
            storedToken = store.readText(keys::userApiToken);
            bool moved = false;
            try {
                QCoro::Task<> write = awaitCredentialStore(m_secrets.write(tokenEntry, storedToken.value_or(QString())),
                                                           CredentialCall::write);
                co_await guarded(&m_state, std::move(write));
                moved = true;
            } catch (const Failure& failure) {
                // The legacy key stays until the credential store can take the token.
                console::writeLine(u"Failed to move the access token to the credential store: "_qs
                                   + failure.description());
            }
            if (moved) {
                m_tokenMayBeStored = true;
                m_tokenInStore = storedToken;
                store.remove(keys::userApiToken);
                co_await guarded(&m_state, commitPreferences());
            }
        }

        try {
            m_state._loadAnonymizationRules(store);
        } catch (const Failure&) {
            restoreLoginOfDamagedFile(storedToken, tokenRead);
            keepDamagedFile(true);
            throw;
        }
        keepDamagedFile(true);
        std::optional<QString> phone = stored->userPhoneNumber;
        dropUnusableLogin(phone, storedToken);

        m_state.setState([&] {
            m_state.initialDirectoryPath = stored->initialDirectoryPath;
            m_state.currentDirectoryPath = store.contains(keys::currentDirectoryPath) ? stored->currentDirectoryPath
                                                                                      : stored->initialDirectoryPath;
            m_state.selectedFilePaths = OrderedPathSet(stored->selectedPaths);
            m_state.projectIntroController->setPlainText(stored->projectIntro);
            m_state.promptTextController->setPlainText(stored->promptText);
            m_state.codeGenerationMode = codeGenerationModeFromName(stored->codeGenerationMode);
            m_state.directoryMode = directoryModeFromName(stored->directoryMode);
            m_state.sendMode = sendModeFromName(stored->sendMode);
            m_state.isLoggedIn = stored->isLoggedIn;
            m_state.userPhoneNumber = phone;
            m_state.userApiToken = storedToken;
            if (m_state.isLoggedIn) {
                console::writeLine(u"User is logged in. Phone: "_qs + orNull(m_state.userPhoneNumber)
                                   + u", Token: ***");
                m_state.phoneNumberController->setText(m_state.userPhoneNumber.value_or(QString()));
            } else {
                console::writeLine(u"User is not logged in."_qs);
            }
        });

        console::writeLine(u"State loaded: initialDir="_qs + orNull(m_state.initialDirectoryPath) + u", currentDir="
                           + orNull(m_state.currentDirectoryPath) + u", selections="
                           + QString::number(m_state.selectedFilePaths.size()) + u", dirMode=DirectoryMode."
                           + enumName(m_state.directoryMode));

        if (m_state.initialDirectoryPath && !m_state.initialDirectoryPath->isEmpty())
            m_state.promptsSaveDirectoryPath = promptFolderPath(*m_state.initialDirectoryPath);

        if (isExistingFolder(m_state.currentDirectoryPath)) {
            console::writeLine(u"Loading directory contents for: "_qs + *m_state.currentDirectoryPath);
            m_state._loadDirectoryContents(*m_state.currentDirectoryPath, true);
            co_return;
        }
        if (isExistingFolder(m_state.initialDirectoryPath)) {
            console::writeLine(u"Current directory invalid or missing, loading initial directory: "_qs
                               + *m_state.initialDirectoryPath);
            m_state._loadDirectoryContents(*m_state.initialDirectoryPath, true);
            co_return;
        }
        console::writeLine(u"Both initial and current directory paths are invalid or missing."_qs);
        m_state.setState([this] {
            resetToNoProject(m_state);
            m_state.isLoading = false;
        });
        co_await guarded(&m_state, saveState());
        co_await guarded(&m_state, m_state._loadSavedPrompts());
    } catch (const Failure& failure) {
        console::writeLine(u"Failed to load state: "_qs + failure.description());
        m_state.setState([this] { m_state.isLoading = false; });
    }
}

void SettingsOperations::restoreLoginOfDamagedFile(const std::optional<QString>& storedToken, bool tokenRead)
{
    // The login keys may have survived the damage elsewhere in the file; when they did not,
    // a token in the credential store says the user was logged in, for a logout deletes it.
    std::optional<bool> storedLogin;
    std::optional<QString> phone;
    try {
        storedLogin = m_preferences.readBool(keys::isLoggedIn);
        phone = m_preferences.readText(keys::userPhoneNumber);
    } catch (const Failure&) {
    }
    const bool tokenHeld = tokenRead && storedToken && !storedToken->isEmpty();
    if (!storedLogin.value_or(tokenHeld))
        return;
    std::optional<QString> token = storedToken;
    dropUnusableLogin(phone, token);
    m_state.setState([&] {
        m_state.isLoggedIn = true;
        m_state.userPhoneNumber = phone;
        m_state.userApiToken = token;
        console::writeLine(u"User is logged in. Phone: "_qs + orNull(phone) + u", Token: ***");
        m_state.phoneNumberController->setText(phone.value_or(QString()));
    });
}

void SettingsOperations::keepDamagedFile(bool tellUser)
{
    if (!m_preferences.holdsDamagedFile())
        return;
    std::optional<QString> kept;
    try {
        kept = m_preferences.keepDamagedFile(m_platform.currentDateTime());
    } catch (const Failure& failure) {
        // Every save tries again and fails until the file can be kept: it is never overwritten.
        if (!tellUser)
            throw;
        console::writeLine(u"Cannot keep the damaged preferences file: "_qs + failure.description());
        m_platform.showMessage(u"设置文件已损坏，无法读取，也无法另存，设置将不会保存: "_qs + failure.description(),
                               MessageTone::warning, 8s);
        return;
    }
    if (!kept)
        return;
    console::writeLine(u"The damaged preferences file was kept as "_qs + *kept);
    if (tellUser)
        m_platform.showMessage(u"设置文件已损坏，无法读取，已另存为: "_qs + *kept, MessageTone::warning, 8s);
}

QCoro::Task<> SettingsOperations::saveState()
{
    try {
        gatherPreferences();
        co_await guarded(&m_state, commitPreferences());
        const std::optional<TokenChange> change = pendingTokenChange();
        // A change under way is carried on by the call that started it; one that failed is
        // asked for again only by the close or once the token changes again.
        if (change && !m_syncingToken && !(m_failedEntry && *m_failedEntry == change->entry))
            co_await guarded(&m_state, syncToken());
    } catch (const Failure& failure) {
        console::writeLine(u"Failed to save state: "_qs + failure.description());
    }
}

QCoro::Task<> SettingsOperations::storeSettings()
{
    gatherPreferences();
    QFuture<QString> writing = m_writer->write(m_preferences.filePath(), m_preferences.values());
    if (!co_await guarded(&m_state, finishesWithin(writing, closeWriteLimit)))
        throw Failure(u"the settings file was not written within "_qs
                      + QString::number(std::chrono::seconds(closeWriteLimit).count()) + u" s");
    if (const QString failure = writing.result(); !failure.isEmpty())
        throw Failure(failure);
    // The token must be in the credential store before the program ends. A call under way
    // shows its own notice while it waits.
    while (m_syncingToken)
        co_await guarded(&m_state, m_platform.pause(50ms));
    if (pendingTokenChange())
        co_await guarded(&m_state, syncToken());
}

void SettingsOperations::gatherPreferences()
{
    PreferencesStore& store = m_preferences;
    keepDamagedFile(false);
    StoredSettings settings;
    settings.initialDirectoryPath = m_state.initialDirectoryPath.value_or(QString());
    settings.currentDirectoryPath = m_state.currentDirectoryPath.value_or(QString());
    settings.selectedPaths = m_state.selectedFilePaths.toList();
    settings.projectIntro = documentText(m_state.projectIntroController);
    settings.promptText = documentText(m_state.promptTextController);
    settings.codeGenerationMode = enumName(m_state.codeGenerationMode);
    settings.directoryMode = enumName(m_state.directoryMode);
    settings.sendMode = enumName(m_state.sendMode);
    settings.isLoggedIn = m_state.isLoggedIn;
    if (m_state.isLoggedIn)
        settings.userPhoneNumber = m_state.userPhoneNumber.value_or(QString());
    writeStoredSettings(settings, store);
    m_state._saveAnonymizationRules(store);
    if (!m_state.isLoggedIn)
        store.remove(keys::userApiToken);
}

QCoro::Task<> SettingsOperations::commitPreferences()
{
    // The preferences reach the disk in one durable write before the credential store is
    // asked, so a failing credential store cannot cost the other settings.
    QFuture<QString> writing = m_writer->write(m_preferences.filePath(), m_preferences.values());
    const QString failure = co_await guarded(&m_state, writing);
    if (!failure.isEmpty())
        throw Failure(failure);
}

std::optional<SettingsOperations::TokenChange> SettingsOperations::pendingTokenChange() const
{
    if (m_state.isLoggedIn) {
        if (m_state.userApiToken == m_tokenInStore)
            return std::nullopt;
        return TokenChange{m_state.userApiToken.value_or(QString()), m_state.userApiToken};
    }
    // Without a credential store, or with nothing in it, there is nothing to delete, and a
    // save that asked anyway would fail on every change.
    if (!m_tokenMayBeStored)
        return std::nullopt;
    return TokenChange{};
}

QCoro::Task<> SettingsOperations::syncToken()
{
    m_syncingToken = true;
    try {
        while (const std::optional<TokenChange> change = pendingTokenChange()) {
            QCoro::Task<> apply = applyTokenChange(*change);
            co_await guarded(&m_state, std::move(apply));
        }
    } catch (const Failure&) {
        m_syncingToken = false;
        throw;
    }
    m_syncingToken = false;
}

QCoro::Task<> SettingsOperations::applyTokenChange(TokenChange change)
{
    try {
        if (change.entry) {
            m_tokenMayBeStored = true; // from the moment the write is asked for
            QCoro::Task<> write
                = awaitCredentialStore(m_secrets.write(tokenEntry, *change.entry), CredentialCall::write);
            co_await guarded(&m_state, std::move(write));
            m_tokenInStore = change.token;
        } else {
            QCoro::Task<> remove = awaitCredentialStore(m_secrets.remove(tokenEntry), CredentialCall::remove);
            co_await guarded(&m_state, std::move(remove));
            m_tokenMayBeStored = false;
            m_tokenInStore.reset();
        }
        m_failedEntry.reset();
    } catch (const Failure&) {
        m_failedEntry = change.entry;
        throw;
    }
}

template <typename T>
QCoro::Task<T> SettingsOperations::awaitCredentialStore(QCoro::Task<T> call, CredentialCall kind)
{
    const QPointer<MyHomePageState> alive(&m_state);
    const CredentialCallTexts& texts = credentialCallTexts[int(kind)];
    bool told = false;
    QTimer notice;
    notice.setInterval(credentialNoticeAfter);
    QObject::connect(&notice, &QTimer::timeout, &m_state, [this, &told, &notice, &texts] {
        told = true;
        notice.setInterval(credentialNoticeRepeat);
        m_platform.showMessage(QString::fromUtf16(texts.waiting), MessageTone::warning, credentialNoticeRepeat);
    });
    notice.start();
    // The notice says the program waits; once it no longer does, the notice goes with the wait.
    const auto waitEnded = [&] {
        notice.stop();
        if (told && alive)
            m_platform.withdrawMessage(QString::fromUtf16(texts.waiting));
    };
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            waitEnded();
        } else {
            T result = co_await std::move(call);
            waitEnded();
            co_return result;
        }
    } catch (const Failure& failure) {
        waitEnded();
        if (told && alive)
            m_platform.showMessage(QString::fromUtf16(texts.failed) + failure.description(), MessageTone::warning, 4s);
        throw;
    }
}

} // namespace tavrin
