<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>DevIfaceConfigDialog</name>
    <message>
        <source>Device Interface Settings</source>
        <translation>Настройки интерфейса устройства</translation>
    </message>
    <message>
        <source>Additional settings</source>
        <translation>Дополнительные настройки</translation>
    </message>
    <message>
        <source>Enable Ethernet interface</source>
        <translation>Включить интерфейс Ethernet</translation>
    </message>
    <message>
        <source>USB</source>
        <translation>USB</translation>
    </message>
    <message>
        <source>TCP/IP (Ethernet)</source>
        <translation>TCP/IP (Ethernet)</translation>
    </message>
    <message>
        <source>Unknown interface</source>
        <translation>Неизвестный интерфейс</translation>
    </message>
    <message>
        <source>Device interface</source>
        <translation>Интерфейс устройства</translation>
    </message>
    <message>
        <source>Device IP address</source>
        <translation>IP-адрес устройства</translation>
    </message>
    <message>
        <source>IP subnet mask</source>
        <translation>Маска подсети</translation>
    </message>
    <message>
        <source>IP Gateway</source>
        <translation>IP-шлюз</translation>
    </message>
    <message>
        <source>Get IP-paramtes automatically</source>
        <translation>Получать IP-параметры автоматически</translation>
    </message>
    <message>
        <source>Device instance name</source>
        <translation>Имя экземпляра устройства</translation>
    </message>
    <message>
        <source>Factory MAC-address</source>
        <translation>Заводской MAC-адрес</translation>
    </message>
    <message>
        <source>Enable user MAC-address</source>
        <translation>Использовать пользовательский MAC-адрес</translation>
    </message>
    <message>
        <source>User MAC-address</source>
        <translation>Пользовательский MAC-адрес</translation>
    </message>
    <message>
        <source>Set new password</source>
        <translation>Установить новый пароль</translation>
    </message>
    <message>
        <source>New password</source>
        <translation>Новый пароль</translation>
    </message>
    <message>
        <source>Repeat new password</source>
        <translation>Повторите новый пароль</translation>
    </message>
    <message>
        <source>Changes saving</source>
        <translation>Сохранение изменений</translation>
    </message>
    <message>
        <source>Write new device settings?</source>
        <translation>Записать новые настройки устройства?</translation>
    </message>
</context>
<context>
    <name>KestoDevPlugin</name>
    <message>
        <source>Read interface configuration</source>
        <translation>Чтение настроек интерфейса</translation>
    </message>
    <message>
        <source>Cannot read interface configuration: %1</source>
        <translation>Не удалось прочитать настройки интерфейса: %1</translation>
    </message>
    <message>
        <source>Get interface parameters</source>
        <translation>Получение параметров интерфейса</translation>
    </message>
    <message>
        <source>Cannot get interface parameters: %1</source>
        <translation>Не удалось получить параметры интерфейса: %1</translation>
    </message>
    <message>
        <source>Write interface configuration</source>
        <translation>Запись настроек интерфейса</translation>
    </message>
    <message>
        <source>Cannot write interface configuration: Error %1: %2</source>
        <translation>Не удалось записать настройки интерфейса: ошибка %1: %2</translation>
    </message>
    <message>
        <source>Interface configuration was written successfully</source>
        <translation>Настройки интерфейса успешно записаны</translation>
    </message>
</context>
</TS>
